#include "runtime/posix/LeadBytes.h"

#include <strings.h>

namespace {

// Windows' lead bytes of its double-byte code pages, which GetCPInfo gives,
// for every code set of the C library that one of them extends or equals:
// EUC-KR is the lower half of 949, GB2312 of 936. The C library's own
// converters lead with fewer bytes (Shift_JIS not 0xEB to 0xFC, EUC-KR and
// Big5 not 0x81 to 0xA0, Big5 not 0xFA to 0xFE), and a file name that a
// Windows host reads as one character would be cut apart.
struct NamedLeadBytes {
    const char* codeSet;
    LeadByteRanges leads;
};

constexpr LeadByteRanges kCp932{{{0x81, 0x9F}, {0xE0, 0xFC}}};
constexpr LeadByteRanges kCp936{{{0x81, 0xFE}}};
constexpr LeadByteRanges kCp949{{{0x81, 0xFE}}};
constexpr LeadByteRanges kCp950{{{0x81, 0xFE}}};

constexpr NamedLeadBytes kTable[] = {
    {"SHIFT_JIS", kCp932}, {"SJIS", kCp932},   {"WINDOWS-31J", kCp932}, {"CP932", kCp932},
    {"SHIFT_JISX0213", kCp932}, {"GBK", kCp936}, {"CP936", kCp936},    {"GB2312", kCp936},
    {"EUC-KR", kCp949},    {"CP949", kCp949},  {"UHC", kCp949},         {"BIG5", kCp950},
    {"CP950", kCp950},     {"BIG5-HKSCS", kCp950}};

}  // namespace

const LeadByteRanges* WindowsLeadBytes(const char* codeSet)
{
    for (const NamedLeadBytes& named : kTable) {
        if (strcasecmp(named.codeSet, codeSet) == 0) return &named.leads;
    }
    return nullptr;
}
