// The document that LoadDocument gives: the rows that the reader hands
// over, kept as they come, for the programs and tests that look a row up
// more than once, or at its children and positions.
#include "DocumentFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace xml {

struct Node {
    std::uint32_t firstAttribute = 0;  // in Document::attributes
    std::uint16_t attributeCount = 0;  // no element with more is kept
    NodeKind kind = NodeKind::Element;
};
static_assert(kMaxAttributes <= std::numeric_limits<decltype(Node::attributeCount)>::max());

namespace {

// Where a node starts, counted from 1; 0 where not known.
struct Position {
    std::int32_t line = 0;
    std::int32_t column = 0;
};

// An attribute of a row: its qualified name, by its number, and where its
// value starts in Document::values. The value ends where the next
// attribute's starts (the reader appends the values of the rows one after
// another): the last is followed by one of kNoName, where the values end.
struct AttributeText {
    std::uint32_t name, value;
};

}  // namespace

struct Document {
    Node root;
    std::vector<Node> rows;
    std::vector<Node> nested;              // the element children of rows
    std::vector<std::uint32_t> nestedRow;  // the row each of them is in
    // Side by side with the nodes, where the load keeps them.
    bool positions = true;
    Position rootPosition;
    std::vector<Position> rowPositions;
    std::vector<Position> nestedPositions;
    std::vector<AttributeText> attributes;
    NameTable names;
    AnsiString ownValues;                   // the values, where the load was given no text for them
    const AnsiString* values = &ownValues;  // where the values are, back to back
};

void DocumentDeleter::operator()(Document* document) const noexcept { delete document; }

namespace {

// A document as its rows come in.
struct Making {
    Document& document;
    std::size_t textBytes = 0;  // of the text parsed
};

Making& MakingOf(void* context) { return *static_cast<Making*>(context); }

// Room for the rows that the scan counted, so that they are not copied at
// every doubling.
void MakeRoom(void* context, std::size_t rows, std::size_t textBytes)
{
    Making& making = MakingOf(context);
    making.textBytes = textBytes;
    making.document.rows.reserve(rows);
    if (making.document.positions) making.document.rowPositions.reserve(rows);
}

void PlaceRoot(void* context, int line, int column) { MakingOf(context).document.rootPosition = {line, column}; }

// Room for as many attributes in each row as the first row has, as most
// rows do, rather than a copy of them all at every doubling. No more than
// the text can hold, at five bytes (' a=""') each, with one more for the
// record that ends them.
[[gnu::noinline]] void ReserveAttributes(Making& making, std::size_t firstRowCount)
{
    Document& document = making.document;
    document.attributes.reserve(std::min(document.rows.capacity() * firstRowCount, making.textBytes / 5) + 1);
}

// The position goes first: should the row fail to go in, no position is
// read that has no row.
void AddRow(void* context, const RowRead& row)
{
    Making& making = MakingOf(context);
    Document& document = making.document;
    if (document.attributes.capacity() == 0 && !row.attributes.empty()) ReserveAttributes(making, row.attributes.size());
    if (document.positions) document.rowPositions.push_back({row.line, row.column});
    Node& node = document.rows.emplace_back();
    node.kind = row.kind;
    node.firstAttribute = static_cast<std::uint32_t>(document.attributes.size());
    node.attributeCount = static_cast<std::uint16_t>(row.attributes.size());
    for (const AttributeRead& attribute : row.attributes) {
        document.attributes.push_back({attribute.name, static_cast<std::uint32_t>(attribute.value.at)});
    }
}

void AddNested(void* context, int line, int column)
{
    Document& document = MakingOf(context).document;
    if (document.positions) document.nestedPositions.push_back({line, column});
    document.nested.emplace_back();
    document.nestedRow.push_back(static_cast<std::uint32_t>(document.rows.size() - 1));
}

// The document made of the rows that load hands over, or null, with the
// reason in status, where it fails.
template <class Load>
DocumentPtr Made(LoadStatus* status, Positions positions, AnsiString* values, Load load)
{
    const auto outOfMemory = [status] {
        if (status != nullptr) *status = LoadStatus{};
        Fail(status, LoadError::OutOfMemory);
        return nullptr;
    };
    DocumentPtr document;
    try {
        document.reset(new Document);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
    document->positions = positions == Positions::Keep;
    AnsiString& text = values != nullptr ? *values : document->ownValues;
    document->values = &text;
    const std::size_t before = text.size();
    Making making{*document};
    const RowReading reading{.names = {},
                             .context = &making,
                             .row = AddRow,
                             .room = MakeRoom,
                             .documentElement = PlaceRoot,
                             .nested = AddNested,
                             .keptNames = &document->names};
    if (!load(text, reading)) return nullptr;
    try {
        document->attributes.push_back({kNoName, static_cast<std::uint32_t>(text.size())});
    } catch (const std::bad_alloc&) {
        text.resize(before);
        return outOfMemory();
    }
    return document;
}

}  // namespace

DocumentPtr LoadDocument(const AnsiString& path, LoadStatus* status, Positions positions, AnsiString* values)
{
    return Made(status, positions, values, [&](AnsiString& text, const RowReading& reading) {
        return ReadRows(path, text, reading, status, positions);
    });
}

DocumentPtr ParseDocument(std::string_view content, LoadStatus* status, Positions positions, AnsiString* values)
{
    return Made(status, positions, values, [&](AnsiString& text, const RowReading& reading) {
        return ParseRows(content, text, reading, status, positions);
    });
}

const Node* DocumentElement(const Document& document) { return &document.root; }

namespace {

// Where node stands in nodes, or nodes.size() where it is none of them. A
// node may be of another array, and pointers into different arrays have no
// order of their own: std::less gives them one.
std::size_t IndexIn(const std::vector<Node>& nodes, const Node& node)
{
    const std::less<const Node*> before;
    const Node* const begin = nodes.data();
    if (before(&node, begin) || !before(&node, begin + nodes.size())) return nodes.size();
    return static_cast<std::size_t>(&node - begin);
}

bool IsRow(const Document& document, const Node& node)
{
    return IndexIn(document.rows, node) < document.rows.size();
}

}  // namespace

namespace {

// Of a row, where its element children stand in Document::nested.
std::pair<std::size_t, std::size_t> NestedOf(const Document& document, const Node& node)
{
    const auto row = static_cast<std::uint32_t>(IndexIn(document.rows, node));
    const auto [first, last] = std::equal_range(document.nestedRow.begin(), document.nestedRow.end(), row);
    return {static_cast<std::size_t>(first - document.nestedRow.begin()),
            static_cast<std::size_t>(last - document.nestedRow.begin())};
}

// How many nodes ChildNodes gives for node, and the i-th of them.
std::size_t ChildCount(const Document& document, const Node& node)
{
    if (&node == &document.root) return document.rows.size();
    if (!IsRow(document, node)) return 0;
    const auto [first, last] = NestedOf(document, node);
    return last - first;
}

const Node& ChildAt(const Document& document, const Node& node, std::size_t i)
{
    if (&node == &document.root) return document.rows[i];
    return document.nested[NestedOf(document, node).first + i];
}

}  // namespace

std::vector<const Node*> ChildNodes(const Document& document, const Node& node)
{
    const std::size_t count = ChildCount(document, node);
    std::vector<const Node*> children;
    children.reserve(count);
    for (std::size_t i = 0; i < count; ++i) children.push_back(&ChildAt(document, node, i));
    return children;
}

namespace {

std::string_view NameOf(const Document& document, const AttributeText& attribute)
{
    return NameText(document.names, attribute.name);
}

// Where the value of document.attributes[i] stands in *document.values.
TextSpan SpanOf(const Document& document, std::size_t i)
{
    const std::size_t end = document.attributes[i + 1].value;
    const std::size_t at = document.attributes[i].value;
    return {at, end - at};
}

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The attribute of node named name, by its place in document.attributes, or
// kNone.
std::size_t FindAttribute(const Document& document, const Node& node, std::string_view name)
{
    for (std::size_t i = node.firstAttribute; i < std::size_t{node.firstAttribute} + node.attributeCount; ++i) {
        if (NameOf(document, document.attributes[i]) == name) return i;
    }
    return kNone;
}

}  // namespace

NameId FindName(const Document& document, std::string_view name)
{
    for (std::size_t i = 0; i < document.names.spans.size(); ++i) {
        if (NameText(document.names, static_cast<NameId>(i)) == name) return static_cast<NameId>(i);
    }
    return kNoName;
}

std::string_view ValuesText(const Document& document) { return *document.values; }

bool AppendAttribute(const Document& document, const Node& node, std::string_view name, AnsiString& text)
{
    const std::size_t found = FindAttribute(document, node, name);
    if (found == kNone) return false;
    const TextSpan value = SpanOf(document, found);
    text.append(*document.values, value.at, value.length);
    return true;
}

NodeKind KindOf(const Node& node) { return node.kind; }

namespace {

// The node's position, or null where the load kept none.
const Position* PositionOf(const Document& document, const Node& node)
{
    if (&node == &document.root) return &document.rootPosition;
    const auto among = [&](const std::vector<Node>& nodes, const std::vector<Position>& positions) -> const Position* {
        const std::size_t i = IndexIn(nodes, node);
        return i < nodes.size() && i < positions.size() ? &positions[i] : nullptr;
    };
    const Position* position = among(document.rows, document.rowPositions);
    return position != nullptr ? position : among(document.nested, document.nestedPositions);
}

}  // namespace

int LineOf(const Document& document, const Node& node)
{
    const Position* position = PositionOf(document, node);
    return position != nullptr ? position->line : 0;
}

int ColumnOf(const Document& document, const Node& node)
{
    const Position* position = PositionOf(document, node);
    return position != nullptr ? position->column : 0;
}

std::vector<AnsiString> AttributeNames(const Document& document, const Node& node)
{
    std::vector<AnsiString> names;
    for (std::uint32_t i = 0; i < node.attributeCount; ++i) {
        names.emplace_back(NameOf(document, document.attributes[node.firstAttribute + i]));
    }
    return names;
}


}  // namespace xml
