#include "DocumentFile.h"
#include "Prescan.h"

#include "runtime/NativeFile.h"

#include <exception>
#include <new>
#include <utility>
#include <variant>

namespace xml {

namespace {

// Whatever a load raised, as its failure: no load throws.
DocumentPtr FailWithCurrentException(LoadStatus* status) noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return Fail(status, LoadError::OutOfMemory);
    } catch (const ConverterFailure& failure) {
        return FailWithMessage(status, LoadError::ConverterFailed, failure.what());
    } catch (const std::exception& failure) {
        return FailWithMessage(status, LoadError::ReadFailed, failure.what());
    } catch (...) {
        return FailWithMessage(status, LoadError::ReadFailed, "an unknown failure");
    }
}

LoadError FromFileError(FileError error)
{
    switch (error) {
    case FileError::Missing: return LoadError::Missing;
    case FileError::NotRegular: return LoadError::NotRegular;
    case FileError::TooLarge: return LoadError::TooLarge;
    default: return LoadError::Unreadable;
    }
}

// ParseDocument's work; discardRead as ParseScanned's.
DocumentPtr Parse(std::string_view content, LoadStatus* status, Positions positions, AnsiString* values,
                  bool discardRead)
{
    try {
        if (status != nullptr) *status = LoadStatus{};
        auto decoded = Decode(content);
        std::size_t rows = 0;
        auto refusal = std::get_if<Refusal>(&decoded) != nullptr ? std::optional(std::get<Refusal>(decoded))
                                                                 : Prescan(std::get<DecodedText>(decoded).text(), &rows);
        if (!refusal) {
            return ParseScanned(std::get<DecodedText>(decoded), status, positions, values, rows, discardRead);
        }
        if (status != nullptr) DescribeParseError(*status, 0, 0, std::move(refusal->reason));
        return Fail(status, refusal->error());
    } catch (...) {
        return FailWithCurrentException(status);
    }
}

}  // namespace

DocumentPtr ParseDocument(std::string_view content, LoadStatus* status, Positions positions, AnsiString* values)
{
    // The caller's text is the caller's to read again.
    return Parse(content, status, positions, values, false);
}

std::optional<FileBytes> ReadDocumentFile(const AnsiString& path, LoadStatus* status)
{
    if (status != nullptr) *status = LoadStatus{};
    FileError error = FileError::None;
    auto content = ReadRegularFileBytes(path, kMaxFileBytes, &error);
    if (!content) Fail(status, FromFileError(error));
    return content;
}

DocumentPtr LoadDocument(const AnsiString& path, LoadStatus* status, Positions positions, AnsiString* values)
{
    try {
        // The file's bytes are this load's alone, and once parsed read again
        // by nothing: the parse may give their pages back as it goes.
        const auto content = ReadDocumentFile(path, status);
        return content ? Parse(content->view(), status, positions, values, true) : nullptr;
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
