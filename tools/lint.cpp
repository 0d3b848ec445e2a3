// portalver lint: what in a portal version file will not do what its author
// meant, in the form compilers use, so that editors and CI can jump to it.
#include "Commands.h"
#include "Text.h"

#include "runtime/NativeFile.h"
#include "runtime/ReadBounded.h"
#include "xml/DocumentFile.h"
#include "f_util.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

struct Diagnostic {
    int line;    // 0 where the reader does not say
    int column;
    bool error;
    std::string message;
};

class Linter {
public:
    explicit Linter(const std::string& content)
    {
        std::istringstream in(content);
        for (std::string line; std::getline(in, line);) lines_.push_back(line);
    }

    void Add(const xml::Node& node, bool error, const std::string& message)
    {
        const int line = xml::LineOf(node);
        diagnostics_.push_back({line, ColumnOf(line), error, message});
    }
    void AddAt(int line, int column, bool error, const std::string& message)
    {
        diagnostics_.push_back({line, column, error, message});
    }

    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

private:
    // Where the line's text starts.
    int ColumnOf(int line) const
    {
        if (line <= 0 || line > static_cast<int>(lines_.size())) return line > 0 ? 1 : 0;
        const std::string& text = lines_[static_cast<std::size_t>(line - 1)];
        const std::size_t first = text.find_first_not_of(" \t\r");
        return first == std::string::npos ? 1 : static_cast<int>(first) + 1;
    }

    std::vector<std::string> lines_;
    std::vector<Diagnostic> diagnostics_;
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

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The attribute the file names in another letter case, if any.
std::optional<std::string> OtherCase(const std::vector<AnsiString>& names, const std::string& wanted)
{
    for (const AnsiString& text : names) {
        if (text != wanted && UpperCase(text) == UpperCase(wanted)) return text;
    }
    return std::nullopt;
}

void CheckRow(Linter& lint, const xml::Document& document, const xml::Node& row,
              std::map<std::string, int>& firstLines)
{
    if (xml::KindOf(row) != xml::NodeKind::Element) {
        lint.Add(row, false, std::string(KindName(xml::KindOf(row))) +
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
        lint.Add(row, false,
                 other ? "attribute " + *other + " is not read: the attribute is " + attribute + ", in this letter case"
                       : std::string("row without a ") + attribute + " attribute: its " + attribute +
                             " is empty" + (attribute[0] == 'v' ? " and counts for neither version" : ""));
    }
    if (ver) {
        const std::string& text = *ver;
        const std::string stored = NormaliseVer(text);
        if (stored != text) {
            lint.Add(row, false, "ver " + Quoted(text) + " is read as " + Quoted(stored));
        } else if (CountsFor(text) == 0) {
            lint.Add(row, false, "ver " + Quoted(text) + " counts for neither version: only \"1\" and \"2\" do");
        }
    }
    if (name) {
        const std::string& text = *name;
        if (text.find_first_of("\\/:") != std::string::npos) {
            lint.Add(row, false, "name " + Quoted(text) +
                                      " holds a folder or drive separator: a module's file name never does, so "
                                      "this row never matches");
        }
        const auto [first, isNew] = firstLines.emplace(UpperCase(text), xml::LineOf(row));
        if (!isNew) {
            lint.Add(row, false, "name " + Quoted(text) + " is listed again" +
                                      (first->second > 0 ? " (first on line " + std::to_string(first->second) + ")"
                                                         : std::string()) +
                                      ": this row never answers");
        }
    }
    for (const xml::Node* nested : xml::ChildNodes(document, row)) {
        if (xml::KindOf(*nested) == xml::NodeKind::Element) {
            lint.Add(*nested, false, "an element inside a row is ignored");
        }
    }
}

// The text of file, or of standard input for "-", read as the library reads
// its file: of at most the reader's limit, and never from a FIFO or device.
std::optional<std::string> ReadInput(const std::string& file, xml::LoadStatus& status)
{
    if (file != "-") {
        auto content = xml::ReadDocumentFile(file, &status);
        if (!content && (status.error == xml::LoadError::Missing || status.error == xml::LoadError::Unreadable)) {
            status.message = WhyUnreachable(file);
        }
        return content;
    }
    FileError error = FileError::None;
    auto content = ReadBounded(0, xml::kMaxFileBytes, &error, [](char* buffer, std::size_t size) {
        const std::size_t n = std::fread(buffer, 1, size, stdin);
        return n == 0 && std::ferror(stdin) != 0 ? -1LL : static_cast<long long>(n);
    });
    if (error == FileError::TooLarge) status.error = xml::LoadError::TooLarge;
    if (error == FileError::Unreadable) {
        status.error = xml::LoadError::Unreadable;
        status.message = LastSystemError();
    }
    return content;
}

std::vector<Diagnostic> Check(const std::string& file)
{
    xml::LoadStatus status;
    const std::optional<std::string> content = ReadInput(file, status);
    if (!content) {
        const std::string why = status.message.empty() ? "" : " (" + status.message + ")";
        return {{0, 0, true, "the file will not load: " + LoadErrorText(status) + why}};
    }
    Linter lint(*content);
    // The reader raises what its parser's objects or the code page fail in;
    // that is an error of the check, not a fault of the file's.
    try {
        const xml::DocumentPtr document = xml::ParseDocument(*content, &status);
        if (!document) {
            lint.AddAt(status.line, status.column, true, "the file will not load: " + LoadErrorText(status));
            return lint.diagnostics();
        }
        const xml::Node* root = xml::DocumentElement(*document);
        if (root == nullptr) {
            lint.AddAt(0, 0, true, "the file has no document element");
            return lint.diagnostics();
        }
        std::map<std::string, int> firstLines;
        for (const xml::Node* row : xml::ChildNodes(*document, *root)) CheckRow(lint, *document, *row, firstLines);
    } catch (const std::runtime_error& e) {
        lint.AddAt(0, 0, true, std::string("the file could not be read through: ") + e.what());
    }
    return lint.diagnostics();
}

}  // namespace

int Lint(const std::vector<std::string>& args)
{
    bool json = false;
    bool strict = false;
    bool operandsOnly = false;
    std::optional<std::string> file;
    for (const std::string& arg : args) {
        if (!operandsOnly && arg == "--") operandsOnly = true;
        else if (!operandsOnly && (arg == "-h" || arg == "--help")) return PrintUsage();
        else if (!operandsOnly && arg == "--version") return PrintVersion();
        else if (!operandsOnly && arg == "--json") json = true;
        else if (!operandsOnly && arg == "--strict") strict = true;
        else if (!operandsOnly && arg.starts_with("-") && arg != "-") throw std::invalid_argument("unknown option " + arg);
        else if (file) throw std::invalid_argument("more than one FILE: " + arg);
        else file = arg;
    }
    if (!file) throw std::invalid_argument("lint needs a FILE");
    const std::string shown = *file == "-" ? "<stdin>" : *file;

    const std::vector<Diagnostic> diagnostics = Check(*file);
    int errors = 0;
    int warnings = 0;
    nlohmann::ordered_json found = nlohmann::ordered_json::array();
    for (const Diagnostic& d : diagnostics) {
        (d.error ? errors : warnings) += 1;
        const char* severity = d.error ? "error" : "warning";
        if (json) {
            // A position the reader does not know is null, not 0.
            const auto position = [](int n) { return n > 0 ? nlohmann::ordered_json(n) : nlohmann::ordered_json(nullptr); };
            found.push_back({{"line", position(d.line)},
                             {"column", d.line > 0 ? position(d.column) : nullptr},
                             {"severity", severity},
                             {"message", HostTextToUtf8(d.message)}});
        } else if (d.line > 0) {
            std::printf("%s:%d:%d: %s: %s\n", shown.c_str(), d.line, d.column, severity, d.message.c_str());
        } else {
            std::printf("%s: %s: %s\n", shown.c_str(), severity, d.message.c_str());
        }
    }
    if (json) {
        const nlohmann::ordered_json report{{"file", HostTextToUtf8(shown)},
                                            {"diagnostics", found},
                                            {"errors", errors},
                                            {"warnings", warnings}};
        std::puts(report.dump(2).c_str());
    }
    return errors > 0 ? 2 : strict && warnings > 0 ? 1 : 0;
}
