{ A host in Pascal, from KxMorvVer.pas alone: asks the library about the
  installation under the folder it is given, by the export's name and, on
  Windows, by its ordinal, and prints each answer.
    host ROOT }
program host;

{$ifndef MSWINDOWS}
{ The library imports the host's module library, which the program loads. }
{$linklib ModuleLib}
{$endif}

uses
  Math, KxMorvVer;

begin
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision]);
  WriteLn(getPortalInVersion(PAnsiChar(AnsiString(ParamStr(1))), 0));
{$ifdef MSWINDOWS}
  WriteLn(getPortalInVersionByOrdinal(PAnsiChar(AnsiString(ParamStr(1))), 0));
{$endif}
end.
