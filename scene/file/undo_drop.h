#pragma once
// Around work that ends in ClearUndoStore (the clearing of a scene, which
// resets every tool first): a step pushed meanwhile would be written only to
// be deleted, so none is stored, trimmed for or counted. The push still marks
// the scene changed as a stored one does. Main thread only; scopes nest.

namespace scene {

class UndoPushesDropped {
public:
    UndoPushesDropped();
    ~UndoPushesDropped();
    UndoPushesDropped(const UndoPushesDropped&) = delete;
    UndoPushesDropped& operator=(const UndoPushesDropped&) = delete;
};

// Whether a scope above lives.
bool UndoPushesAreDropped();

}  // namespace scene
