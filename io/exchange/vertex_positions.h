#pragma once
// Vertex positions taken over from another file of the same model: a model
// exported, reshaped elsewhere without changing its vertex order, and read
// back. Faces, texture coordinates and paint stay; only positions move, and
// the texel stores are rebuilt afterwards. Main thread only.

namespace scene {
class PaintScene;
}

namespace io {

// For every object of the model file: the paint object's object of the same
// name (the last one; else the last one whose name begins with it) takes the
// positions of the file object's vertices, paired in ascending vertex order,
// minus the scene's shift. Extra vertices on either side are left alone. A
// file that does not load moves nothing. Then, when some render target keeps
// a texel store, the normals and every store are rebuilt (keeping paint).
void ImportVertexPositions(scene::PaintScene& scene, const char* path);

}  // namespace io
