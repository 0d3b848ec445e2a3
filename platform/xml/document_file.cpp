/*
 * Takes a document from a path or from text in memory to the backend's parser, and turns whatever
 * goes wrong into a LoadStatus and false. Both entries meet in Parse, which decodes the bytes,
 * scans the decoded text and hands it to ParseScanned only if neither step refused it. They differ
 * in who owns the text: only bytes read here from a file may be discarded during the parse.
 */
#include "DocumentFile.h"
#include "Prescan.h"

#include "runtime/NativeFile.h"

#include <exception>
#include <new>
#include <utility>
#include <variant>

namespace xml {

namespace {

// Whatever a load raised, as its failure: no load throws. Gives the failed
// load's false.
bool FailWithCurrentException(LoadStatus* status) noexcept
{
    // Rethrows the exception being handled to sort it by type, so this may be called only from
    // within a catch block; elsewhere the bare throw would end the program. std::bad_alloc comes
    // before std::exception, its base, which would otherwise take it.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        Fail(status, LoadError::OutOfMemory);
    } catch (const ConverterFailure& failure) {
        FailWithMessage(status, LoadError::ConverterFailed, failure.what());
    } catch (const std::exception& failure) {
        FailWithMessage(status, LoadError::ReadFailed, failure.what());
    } catch (...) {
        FailWithMessage(status, LoadError::ReadFailed, "an unknown failure");
    }
    return false;
}

LoadError FromFileError(FileError error)
{
    switch (error) {
    case FileError::Missing: return LoadError::Missing;
    case FileError::NotRegular: return LoadError::NotRegular;
    case FileError::TooLarge: return LoadError::TooLarge;
    // Takes Unreadable and any value not named above.
    default: return LoadError::Unreadable;
    }
}

// ParseRows's work; discardRead as ParseScanned's.
bool Parse(std::string_view content, AnsiString& values, const RowReading& reading, LoadStatus* status,
           Positions positions, bool discardRead)
{
    try {
        if (status != nullptr) *status = LoadStatus{};
        auto decoded = Decode(content);
        std::size_t rows = 0;
        // Decode gives either a text or a refusal. A refusal is carried on as it is, and the scan,
        // which also counts the rows, runs only on a text.
        auto refusal = std::get_if<Refusal>(&decoded) != nullptr ? std::optional(std::get<Refusal>(decoded))
                                                                 : Prescan(std::get<DecodedText>(decoded).text(), &rows);
        if (!refusal) {
            return ParseScanned(std::get<DecodedText>(decoded), values, reading, status, positions, rows, discardRead);
        }
        // Moving the reason out leaves the rule in place, from which error() is worked out below.
        // Line and column are 0 because a refusal carries no position.
        if (status != nullptr) DescribeParseError(*status, 0, 0, std::move(refusal->reason));
        Fail(status, refusal->error());
        return false;
    } catch (...) {
        return FailWithCurrentException(status);
    }
}

}  // namespace

bool ParseRows(std::string_view content, AnsiString& values, const RowReading& reading, LoadStatus* status,
               Positions positions)
{
    // The caller's text is the caller's to read again.
    return Parse(content, values, reading, status, positions, false);
}

std::optional<FileBytes> ReadDocumentFile(const AnsiString& path, LoadStatus* status)
{
    if (status != nullptr) *status = LoadStatus{};
    FileError error = FileError::None;
    auto content = ReadRegularFileBytes(path, kMaxFileBytes, &error);
    if (!content) Fail(status, FromFileError(error));
    return content;
}

bool ReadRows(const AnsiString& path, AnsiString& values, const RowReading& reading, LoadStatus* status,
              Positions positions)
{
    try {
        // The file's bytes are this load's alone, and once parsed read again
        // by nothing: the parse may give their pages back as it goes.
        const auto content = ReadDocumentFile(path, status);
        // content must outlive the parse, since the decoded text may point into it. Where the read
        // failed, Parse is not run, and so the status keeps the reason it was given.
        return content && Parse(content->view(), values, reading, status, positions, true);
    } catch (...) {
        return FailWithCurrentException(status);
    }
}

void DescribeParseError(LoadStatus& status, int line, int column, std::string message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    status.line = line;
    status.column = column;
    status.message = std::move(message);
}

}  // namespace xml
