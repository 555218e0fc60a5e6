#pragma once

#include <cstddef>

// A read-only view of one row of a flat row-by-row array.
template <typename Element>
class RowView {
public:
    RowView(const Element* first, const Element* last) : first(first), last(last) {}
    const Element* begin() const { return first; }
    const Element* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
    bool empty() const { return first == last; }
    const Element& operator[](std::size_t k) const { return first[k]; }

private:
    const Element* first;
    const Element* last;
};
