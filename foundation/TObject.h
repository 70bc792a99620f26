#pragma once

// Root of objects kept in owning lists (queued records and the like): all it
// gives is a virtual destructor, so that a list can free what it owns.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject();
};
