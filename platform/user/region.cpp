// Rectangle helpers of USER and the window manager's regions.
#include <algorithm>

#include "wm_internal.h"

namespace wm {

// Provides rectangle arithmetic and the window manager's Region. A Region is a list of rectangles
// that `add` keeps free of overlap: it first cuts the new rectangle into the pieces not yet
// covered. `subtractInto` does the cutting for `add` and `subtract`. It splits a rectangle into at
// most four bands around its overlap with another. Intersect returns an all-zero RECT when there
// is no overlap, so callers test the result with Empty. The exported USER rectangle functions wrap
// these helpers and treat null pointers as no-ops or failure.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom));
    if (Empty(r)) return RECT{};
    return r;
}

namespace {

// Pieces of `a` outside `b` (up to four).
void subtractInto(const RECT& a, const RECT& b, std::vector<RECT>& out) {
    RECT i = Intersect(a, b);
    if (Empty(i)) {
        out.push_back(a);
        return;
    }
    // The top and bottom bands span the full width of `a`, and the left and right bands cover only
    // the rows of the overlap. For example, a=(0,0,10,10) minus b=(2,3,5,20): the overlap is
    // (2,3,5,10), giving top (0,0,10,3), left (0,3,2,10) and right (5,3,10,10), with no bottom
    // band.
    if (a.top < i.top) out.push_back(MakeRect(a.left, a.top, a.right, i.top));
    if (i.bottom < a.bottom) out.push_back(MakeRect(a.left, i.bottom, a.right, a.bottom));
    if (a.left < i.left) out.push_back(MakeRect(a.left, i.top, i.left, i.bottom));
    if (i.right < a.right) out.push_back(MakeRect(i.right, i.top, a.right, i.bottom));
}

}  // namespace

void Region::add(const RECT& r) {
    if (Empty(r)) return;
    // The pieces of `r` are cut against each existing rectangle in turn, so what is appended
    // overlaps nothing already held. If `r` is fully covered, nothing changes.
    std::vector<RECT> pieces{r};
    for (const RECT& have : rects_) {
        std::vector<RECT> next;
        for (const RECT& p : pieces) subtractInto(p, have, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
    // Keep the list short: a region that grows into many pieces becomes their bounding box where that
    // loses nothing, i.e. when the pieces tile it.
    if (rects_.size() > 64) {
        RECT b = bounds();
        long area = 0;
        // Comparing areas proves tiling only because the rectangles never overlap. The products
        // are taken in `long`.
        for (const RECT& x : rects_) area += long(x.right - x.left) * (x.bottom - x.top);
        if (area == long(b.right - b.left) * (b.bottom - b.top)) rects_.assign(1, b);
    }
}

void Region::add(const Region& other) {
    for (const RECT& r : other.rects_) add(r);
}

void Region::subtract(const RECT& r) {
    if (Empty(r) || rects_.empty()) return;
    std::vector<RECT> next;
    // Each held rectangle is replaced by its pieces outside `r`, so the list stays free of
    // overlap.
    for (const RECT& have : rects_) subtractInto(have, r, next);
    rects_.swap(next);
}

void Region::subtract(const Region& other) {
    for (const RECT& r : other.rects_) subtract(r);
}

void Region::intersect(const RECT& r) {
    std::vector<RECT> next;
    for (const RECT& have : rects_) {
        RECT i = Intersect(have, r);
        if (!Empty(i)) next.push_back(i);
    }
    rects_.swap(next);
}

// Every pair is intersected. If both regions were free of overlap, so are the results.
void Region::intersect(const Region& other) {
    std::vector<RECT> next;
    for (const RECT& a : rects_)
        for (const RECT& b : other.rects_) {
            RECT i = Intersect(a, b);
            if (!Empty(i)) next.push_back(i);
        }
    rects_.swap(next);
}

void Region::offset(int dx, int dy) {
    for (RECT& r : rects_) r = Offset(r, dx, dy);
}

RECT Region::bounds() const {
    if (rects_.empty()) return RECT{};
    // Starting from the first rectangle rather than an all-zero RECT keeps the origin out of the
    // bounds.
    RECT b = rects_[0];
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::contains(POINT p) const {
    for (const RECT& r : rects_)
        if (Contains(r, p.x, p.y)) return true;
    return false;
}

bool Region::intersects(const RECT& r) const {
    for (const RECT& have : rects_)
        if (!Empty(Intersect(have, r))) return true;
    return false;
}

}  // namespace wm

using wm::MakeRect;

void SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (r) *r = MakeRect(left, top, right, bottom);
}
void SetRectEmpty(RECT* r) {
    if (r) *r = RECT{};
}
void CopyRect(RECT* dst, const RECT* src) {
    if (dst && src) *dst = *src;
}
// A null pointer counts as empty.
BOOL IsRectEmpty(const RECT* r) { return !r || wm::Empty(*r); }
BOOL PtInRect(const RECT* r, POINT p) { return r && wm::Contains(*r, p.x, p.y); }
void OffsetRect(RECT* r, int dx, int dy) {
    if (r) *r = wm::Offset(*r, dx, dy);
}
void InflateRect(RECT* r, int dx, int dy) {
    // Negative amounts shrink the rectangle.
    if (r) *r = MakeRect(r->left - dx, r->top - dy, r->right + dx, r->bottom + dy);
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    *out = wm::Intersect(*a, *b);
    // Disjoint inputs leave `out` as an all-zero RECT and return FALSE.
    return !wm::Empty(*out);
}
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // An empty input is ignored rather than widening the union, so the union of an empty rectangle
    // and `b` is `b`.
    if (wm::Empty(*a)) {
        *out = *b;
    } else if (wm::Empty(*b)) {
        *out = *a;
    } else {
        *out = MakeRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                        std::max(a->bottom, b->bottom));
    }
    return !wm::Empty(*out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    // Either pointer being null gives FALSE.
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
