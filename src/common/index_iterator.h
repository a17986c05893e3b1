#pragma once
// Going through a container whose elements are made when asked for
// (`at(i)` returns a value): range-for over rows kept compactly.

#include <QtGlobal>
#include <iterator>

namespace tivolan {

template<typename Container, typename Value> class IndexIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Value;
    using difference_type = qsizetype;
    using pointer = void;
    using reference = Value;

    IndexIterator(const Container *c, qsizetype i) : c_(c), i_(i) {}
    Value operator*() const { return c_->at(i_); }
    IndexIterator &operator++()
    {
        ++i_;
        return *this;
    }
    bool operator==(const IndexIterator &o) const { return i_ == o.i_; }
    bool operator!=(const IndexIterator &o) const { return i_ != o.i_; }

private:
    const Container *c_;
    qsizetype i_;
};

} // namespace tivolan
