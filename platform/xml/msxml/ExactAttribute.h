// How the MSXML reader finds an attribute by its qualified name, apart from
// the COM objects it runs on.
#pragma once

#include <optional>
#include <string_view>

namespace xml::msxml {

// A namespace declaration is no attribute of the row's: the parsers give
// them apart, and one reader's map cannot even hand over a default one.
inline bool IsNamespaceDeclaration(std::u16string_view name)
{
    constexpr std::u16string_view kXmlns = u"xmlns";
    return name.starts_with(kXmlns) && (name.size() == kXmlns.size() || name[kXmlns.size()] == u':');
}

// The attribute whose qualified name is exactly wanted, prefix included, or
// nullopt. lookup() gives the map's own pick for wanted, or nullopt for none;
// nameOf(item) an attribute's qualified name; walk(visit) calls visit(item)
// for each attribute in document order until visit gives true (namespace
// declarations among them, where the map holds them, never bear a name
// that is asked for). A name without a prefix is looked up, and the pick is
// checked, since a map may match a local name alone and give a prefixed
// namesake; only then, or for a name with a prefix, are the attributes
// walked.
template <class Item, class Lookup, class NameOf, class Walk>
std::optional<Item> FindExactly(std::u16string_view wanted, Lookup lookup, NameOf nameOf, Walk walk)
{
    if (IsNamespaceDeclaration(wanted)) return std::nullopt;
    if (wanted.find(u':') == std::u16string_view::npos) {
        std::optional<Item> given = lookup();
        if (!given) return std::nullopt;
        if (nameOf(*given) == wanted) return given;
    }
    std::optional<Item> found;
    walk([&](Item& item) {
        if (nameOf(item) != wanted) return false;
        found = std::move(item);
        return true;
    });
    return found;
}

}  // namespace xml::msxml
