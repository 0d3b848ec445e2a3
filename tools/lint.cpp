// portalver lint: what in a portal version file will not do what its author
// meant, in the form compilers use, so that editors and CI can jump to it.
#include "Commands.h"
#include "Text.h"

#include "f_util.h"
#include "runtime/NativeFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// The check cannot be made, for the system's reason in what(): no fault of
// the file's.
class CannotCheck : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes each diagnostic as it is found, text or JSON, up to a number per
// file; those beyond it are counted, not kept.
class Report {
public:
    Report(std::string shown, bool json, std::size_t limit) : shown_(std::move(shown)), json_(json), limit_(limit)
    {
        if (json_) std::printf("{\n  \"file\": %s,\n  \"diagnostics\": [", Json(HostTextToUtf8(shown_)).dump().c_str());
    }

    void Add(const xml::Document& document, const xml::Node& node, bool error, const std::string& message)
    {
        AddAt(xml::LineOf(document, node), xml::ColumnOf(document, node), error, message);
    }

    // line and column 0 where the position is not known.
    void AddAt(int line, int column, bool error, const std::string& message)
    {
        (error ? errors_ : warnings_) += 1;
        if (limit_ != 0 && written_ == limit_) return;
        const char* severity = error ? "error" : "warning";
        const std::string text = OneLine(message);
        if (json_) {
            // A position the reader does not know is null, not 0.
            const auto position = [](int n) { return n > 0 ? std::to_string(n) : std::string("null"); };
            std::printf("%s\n    {\"line\":%s,\"column\":%s,\"severity\":\"%s\",\"message\":%s}",
                        written_ == 0 ? "" : ",", position(line).c_str(), position(line > 0 ? column : 0).c_str(),
                        severity, Json(HostTextToUtf8(text)).dump().c_str());
        } else {
            // FILE:LINE:COLUMN:, as much of it as is known.
            if (line > 0 && column > 0) {
                std::printf("%s:%d:%d: %s: %s\n", shown_.c_str(), line, column, severity, text.c_str());
            } else if (line > 0) {
                std::printf("%s:%d: %s: %s\n", shown_.c_str(), line, severity, text.c_str());
            } else {
                std::printf("%s: %s: %s\n", shown_.c_str(), severity, text.c_str());
            }
        }
        ++written_;
    }

    // Closes the report; gives the exit status.
    int Finish(bool strict) const
    {
        const std::size_t more = errors_ + warnings_ - written_;
        if (json_) {
            std::printf("%s],\n  \"errors\": %zu,\n  \"warnings\": %zu,\n  \"notShown\": %zu\n}\n",
                        written_ == 0 ? "" : "\n  ", errors_, warnings_, more);
        } else if (more > 0) {
            std::printf("%s: note: %zu more %s not shown (--max-diagnostics %zu; 0 shows all)\n", shown_.c_str(), more,
                        more == 1 ? "diagnostic" : "diagnostics", limit_);
        }
        return errors_ > 0 ? 2 : strict && warnings_ > 0 ? 1 : 0;
    }

private:
    using Json = nlohmann::ordered_json;

    std::string shown_;
    bool json_;
    std::size_t limit_;
    std::size_t errors_ = 0;
    std::size_t warnings_ = 0;
    std::size_t written_ = 0;
};

const char* KindName(xml::NodeKind kind)
{
    switch (kind) {
    case xml::NodeKind::Text: return "text";
    case xml::NodeKind::CData: return "a CDATA section";
    case xml::NodeKind::Comment: return "a comment";
    case xml::NodeKind::ProcessingInstruction: return "a processing instruction";
    default: return "a node that is no element";
    }
}

// The attribute the file names in another letter case, if any.
std::optional<std::string> OtherCase(const std::vector<AnsiString>& names, const std::string& wanted)
{
    for (const AnsiString& text : names) {
        if (text != wanted && SameTextAscii(text, wanted)) return text;
    }
    return std::nullopt;
}

void CheckRow(Report& lint, const xml::Document& document, const xml::Node& row,
              std::map<std::string, int>& firstLines)
{
    if (xml::KindOf(row) != xml::NodeKind::Element) {
        lint.Add(document, row, false,
                 std::string(KindName(xml::KindOf(row))) +
                     " among the rows is a row of its own, with an empty name, which matches only a "
                     "module path that ends in a separator");
        return;
    }
    const std::vector<AnsiString> names = xml::AttributeNames(document, row);
    const std::optional<AnsiString> name = xml::Attribute(document, row, "name");
    const std::optional<AnsiString> ver = xml::Attribute(document, row, "ver");
    for (const char* attribute : {"name", "ver"}) {
        if ((attribute[0] == 'n' ? name : ver).has_value()) continue;
        const std::optional<std::string> other = OtherCase(names, attribute);
        lint.Add(document, row, false,
                 other ? "attribute " + *other + " is not read: the attribute is " + attribute + ", in this letter case"
                       : std::string("row without a ") + attribute + " attribute: its " + attribute +
                             " is empty" + (attribute[0] == 'v' ? " and counts for neither version" : ""));
    }
    if (ver) {
        const std::string& text = *ver;
        const std::string stored = NormaliseVer(text);
        if (stored != text) {
            lint.Add(document, row, false, "ver " + Quoted(text) + " is read as " + Quoted(stored));
        } else if (CountsFor(text) == 0) {
            lint.Add(document, row, false,
                     "ver " + Quoted(text) + " counts for neither version: only \"1\" and \"2\" do");
        }
    }
    if (name) {
        const std::string& text = *name;
        // As the lookup's file names are cut: a trail byte is no separator.
        if (LastDelimiter("\\/:", text) != 0) {
            lint.Add(document, row, false,
                     "name " + Quoted(text) +
                         " holds a folder or drive separator: a module's file name never does, so "
                         "this row never matches");
        }
        const auto [first, isNew] = firstLines.emplace(UpperCase(text), xml::LineOf(document, row));
        if (!isNew) {
            lint.Add(document, row, false,
                     "name " + Quoted(text) + " is listed again" +
                         (first->second > 0 ? " (first on line " + std::to_string(first->second) + ")"
                                            : std::string()) +
                         ": this row never answers");
        }
    }
    for (const xml::Node* nested : xml::ChildNodes(document, row)) {
        if (xml::KindOf(*nested) == xml::NodeKind::Element) {
            lint.Add(document, *nested, false, "an element inside a row is ignored");
        }
    }
}

// The document in file, or in standard input for "-", read as the library
// reads its file: of at most the reader's limit, and never from a FIFO or
// device.
xml::DocumentPtr Load(const std::string& file, xml::LoadStatus& status)
{
    if (file != "-") {
        xml::DocumentPtr document = xml::LoadDocument(file, &status);
        if (status.error == xml::LoadError::Missing || status.error == xml::LoadError::Unreadable) {
            status.message = WhyUnreachable(file);
        }
        return document;
    }
    FileError error = FileError::None;
    const auto content = ReadStandardInput(xml::kMaxFileBytes, &error);
    if (content) return xml::ParseDocument(*content, &status);
    status.error = error == FileError::TooLarge ? xml::LoadError::TooLarge : xml::LoadError::Unreadable;
    if (error == FileError::Unreadable) status.message = LastSystemError();
    return nullptr;
}

void Check(const std::string& file, Report& lint)
{
    xml::LoadStatus status;
    const xml::DocumentPtr document = Load(file, status);
    // Running out of memory, or a converter that cannot be used, is the
    // check's failure, not the file's.
    if (status.error == xml::LoadError::OutOfMemory) throw std::bad_alloc();
    if (status.error == xml::LoadError::ConverterFailed) throw CannotCheck(status.message);
    if (!document) {
        const bool parsed = status.error == xml::LoadError::NotWellFormed;
        const std::string why = parsed || status.message.empty() ? "" : " (" + status.message + ")";
        lint.AddAt(parsed ? status.line : 0, parsed ? status.column : 0, true,
                   "the file will not load: " + LoadErrorText(status) + why);
        return;
    }
    const xml::Node* root = xml::DocumentElement(*document);
    if (root == nullptr) {
        lint.AddAt(0, 0, true, "the file has no document element");
        return;
    }
    std::map<std::string, int> firstLines;
    for (const xml::Node* row : xml::ChildNodes(*document, *root)) CheckRow(lint, *document, *row, firstLines);
}

}  // namespace

int Lint(const std::vector<std::string>& args)
{
    const CommandArgs options = ParseCommandArgs(args, {.json = true, .strict = true, .maxDiagnostics = true}, true);
    if (options.help) return PrintUsage();
    if (options.version) return PrintVersion();
    if (!options.operand) throw std::invalid_argument("lint needs a FILE");
    const std::string& file = *options.operand;
    const std::string shown = file == "-" ? "<stdin>" : file;
    try {
        Report report(shown, options.json, options.maxDiagnostics);
        Check(file, report);
        return report.Finish(options.strict);
    } catch (const std::bad_alloc&) {
        // What was written stays; the line says that it is not the whole.
        std::fflush(stdout);
        std::fprintf(stderr, "portalver: cannot check %s: out of memory\n", shown.c_str());
        return 1;
    } catch (const CannotCheck& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "portalver: cannot check %s: %s\n", shown.c_str(), OneLine(failure.what()).c_str());
        return 1;
    }
}
