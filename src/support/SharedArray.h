#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A fixed-size array whose copies all refer to the same elements; the
// elements are released with the last copy. Networks hand their per-node
// arrays to the alignment this way without duplicating them.
template <typename T>
class SharedArray {
public:
    void allocate(std::size_t size, const T& value = T())
    {
        elements = std::make_shared<std::vector<T>>(size, value);
    }
    T& operator[](std::size_t i) const { return (*elements)[i]; }
    std::size_t size() const { return elements ? elements->size() : 0; }

private:
    std::shared_ptr<std::vector<T>> elements;
};
