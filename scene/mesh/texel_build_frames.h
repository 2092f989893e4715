#pragma once
// A caller of MicroVertexGrid::Build that has just made the scene's corner
// frames from the geometry the build will read (the scene load, which makes
// them while it builds the edge table) says so for the length of its call,
// and the build does not make them a second time.

namespace scene {

class PaintScene;

class CornerFramesMade {
public:
    explicit CornerFramesMade(const PaintScene* scene);
    ~CornerFramesMade();
    CornerFramesMade(const CornerFramesMade&) = delete;
    CornerFramesMade& operator=(const CornerFramesMade&) = delete;

    // True while such a caller's scope stands for this scene (on this thread).
    static bool For(const PaintScene* scene);

private:
    const PaintScene* saved_;
};

}  // namespace scene
