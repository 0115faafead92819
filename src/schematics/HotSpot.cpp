/*
 * Turns a table of rectangle groups, keyed by list id, into hot spot lists, and serves them back
 * as words for loading into hit-test records. ListTable's rows become fw::Rect lists in
 * AllHotSpotLists; EncodedLists encodes each list once into a word vector by id; a
 * CResourceWordReader walks one such vector; LoadHotSpots reads its counts and coordinates into
 * CHotSpotRect records, each tagged with its group index.
 */
#include "schematics/HotSpot.h"

#include <map>

// Right and bottom edges lie outside: for {143, 55, 192, 77}, x = 192 misses. A record with a
// negative group never hits.
BOOL CHotSpotRect::HitTest(fw::Point p) const {
    if (group_ < 0) return FALSE;
    return (p.x >= rect_.left && p.x < rect_.right && p.y >= rect_.top && p.y < rect_.bottom) ? TRUE : FALSE;
}

namespace {

struct RectData {
    int l, t, r, b;
};
struct ListData {
    UINT id;
    std::vector<std::vector<RectData>> groups;
};

// Rows from the included list come first, then the three listed here; each inner list is one
// group.
const std::vector<ListData>& ListTable() {
    static const std::vector<ListData> table = {
#include "schematics/HotSpotLists.inc"
        // The secondary rectifier and the output chokes: each part's symbol,
        // then its label strip; the sense amplifier has no label.
        {850, {{{143, 55, 192, 77}, {146, 80, 216, 90}}, {{253, 84, 277, 124}, {282, 111, 352, 121}}}},
        {860, {{{120, 56, 170, 76}, {116, 80, 186, 90}}, {{215, 56, 268, 76}, {212, 80, 292, 90}},
               {{226, 104, 266, 144}}}},
        {861, {{{90, 56, 140, 76}, {86, 80, 156, 90}}, {{186, 56, 236, 76}, {182, 80, 252, 90}},
               {{281, 56, 334, 76}, {278, 80, 358, 90}}, {{292, 104, 332, 144}}}},
    };
    return table;
}

struct Encoded {
    std::map<UINT, std::vector<WORD>> words;
};

// Encoded on first use; readers point into these vectors rather than copying them.
const Encoded& EncodedLists() {
    static const Encoded encoded = [] {
        Encoded e;
        for (const HotSpotList& l : AllHotSpotLists()) e.words[l.id] = EncodeHotSpotList(l);
        return e;
    }();
    return encoded;
}

}  // namespace

const std::vector<HotSpotList>& AllHotSpotLists() {
    static const std::vector<HotSpotList> lists = [] {
        std::vector<HotSpotList> out;
        for (const ListData& d : ListTable()) {
            HotSpotList l{d.id, {}};
            for (const auto& g : d.groups) {
                std::vector<fw::Rect> rects;
                for (const RectData& r : g) rects.push_back(fw::Rect{r.l, r.t, r.r, r.b});
                l.groups.push_back(std::move(rects));
            }
            out.push_back(std::move(l));
        }
        return out;
    }();
    return lists;
}

// The first list with the id in table order, or null when none has it.
const HotSpotList* FindHotSpotList(UINT listId) {
    for (const HotSpotList& l : AllHotSpotLists())
        if (l.id == listId) return &l;
    return nullptr;
}

// Every value is written as a marker word 1 and then the value: the group count, then for each
// group its rect count and each rect's left, top, right and bottom. List 850 has 2 groups of 2
// rects, so 19 values and 38 words.
std::vector<WORD> EncodeHotSpotList(const HotSpotList& list) {
    std::vector<WORD> w;
    auto put = [&w](int v) {
        w.push_back(1);
        w.push_back(static_cast<WORD>(v));
    };
    put(static_cast<int>(list.groups.size()));
    for (const auto& g : list.groups) {
        put(static_cast<int>(g.size()));
        for (const fw::Rect& r : g) {
            put(r.left);
            put(r.top);
            put(r.right);
            put(r.bottom);
        }
    }
    return w;
}

CResourceWordReader::CResourceWordReader(UINT listId) {
    const auto& lists = EncodedLists().words;
    auto it = lists.find(listId);
    if (it == lists.end()) return;
    words_ = it->second.data();
    count_ = it->second.size();
    loaded_ = true;
}

// Fails without moving on when nothing is loaded, fewer than two words remain, or the marker is
// not 1.
BOOL CResourceWordReader::ReadWord(WORD& value) {
    if (!loaded_ || pos_ + 2 > count_ || words_[pos_] != 1) return FALSE;
    value = words_[pos_ + 1];
    pos_ += 2;
    return TRUE;
}

// Skips the marker check; past the end it returns 0, the same as a stored 0.
WORD CResourceWordReader::ReadRawWord() {
    if (!loaded_ || pos_ >= count_) return 0;
    return words_[pos_++];
}

// count is cleared first, so after an error it holds the records filled so far. A group whose rect
// count is 0 or unreadable is skipped, yet later groups keep their own index g. Past kMaxHotSpots
// rectangles it stops with kCodeTooManyRects, the first kMaxHotSpots kept.
int LoadHotSpots(CResourceWordReader& reader, CHotSpotRect (&records)[kMaxHotSpots], int& count) {
    count = 0;
    if (!reader.IsLoaded()) return kCodeListNotFound;
    WORD groups = 0;
    if (!reader.ReadWord(groups) || groups == 0) return kCodeNoGroupCount;
    for (int g = 0; g < groups; ++g) {
        WORD rects = 0;
        if (!reader.ReadWord(rects) || rects == 0) continue;
        for (int r = 0; r < rects; ++r) {
            WORD v[4];
            for (WORD& x : v)
                if (!reader.ReadWord(x)) return kCodeRectangleCut;
            if (count >= kMaxHotSpots) return kCodeTooManyRects;
            records[count++].Set(fw::Rect{v[0], v[1], v[2], v[3]}, g);
        }
    }
    return 0;
}
