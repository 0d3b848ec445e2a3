{ KxMorvVer: which inner version of the portal applies on an installation.

  The Pascal declaration of the library's one export, as KxMorvVer.h
  declares it for C: on 32-bit Windows imported from KxMorvVer.dll with the
  stdcall convention (the callee removes its 8 bytes of arguments), by name
  or as ordinal 1; on Linux from libKxMorvVer.so.1 with the C convention.

  RootPath: a zero-terminated folder path in the host's ANSI code page,
  ending in a backslash. Reserved: never read; pass 0. The result is 3, 1
  or 2. A failure of the host's module library passes out as a C++
  exception, which Pascal cannot catch: the module library must not raise.

  Free Pascal and Delphi start a program with floating-point exceptions
  unmasked, which the C and C++ code inside the library (its XML reader
  among it) does not expect: an invalid operation there then stops the
  program with runtime error 207. Mask them before the call, e.g. with
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow,
  exUnderflow, exPrecision]) from the unit Math. }
unit KxMorvVer;

interface

const
{$ifdef MSWINDOWS}
  KxMorvVerLibrary = 'KxMorvVer.dll';
{$else}
  KxMorvVerLibrary = 'KxMorvVer';
{$endif}

type
  { The export's type, for a host that looks it up at run time. }
  TGetPortalInVersion = function(RootPath: PAnsiChar; Reserved: Int32): Int32;
    {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif};

{ The export, by name. }
function getPortalInVersion(RootPath: PAnsiChar; Reserved: Int32): Int32;
  {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external KxMorvVerLibrary name 'getPortalInVersion';

{$ifdef MSWINDOWS}
{ The same export, as ordinal 1. }
function getPortalInVersionByOrdinal(RootPath: PAnsiChar; Reserved: Int32): Int32;
  stdcall; external KxMorvVerLibrary index 1;
{$endif}

implementation

end.
