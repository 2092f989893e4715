#pragma once
// What the navigation handles of a panel drive: an object that is turned,
// moved, scaled and reset by the drags of its handle row. Every operation
// does nothing unless the object answers it.

namespace paint {

class NavyAcceptor {
public:
    virtual ~NavyAcceptor() = default;
    virtual void Rotate(float /*x*/, float /*y*/, float /*angle*/) {}
    virtual void Move(float /*dx*/, float /*dy*/) {}
    virtual void Scale(float /*x*/, float /*y*/, float /*factor*/, float /*w*/) {}
    virtual void Reset() {}
};

}  // namespace paint
