#pragma once
// Relief meshes from pictures: the closed slab cut out by stencil pictures
// and the two-sided relief of the picture import
// (voxel/tool/tool_services.h declares BuildImageReliefMesh).

namespace comms {
class cImage;
class PolyMesh;
}  // namespace comms

namespace voxel {

// A closed slab over the stencils' coverage (mean colour weighted by alpha
// above 127; the bottom stencil, when it has pixels, blended in by 1 -
// weight): x and z in -0.5..0.5 across the top stencil's pixel centres, y
// in -0.5..0.5 through layers - 1 rows of wall, all times scale. The walls
// lean by taperSlope (horizontal pixels per pixel of height, the slab
// counted layers pixels thick): widest on the mid plane, each face inset by
// taperSlope x layers / 2 pixels (outset when negative).
void BuildStencilSlab(const comms::cImage& top, const comms::cImage& bottom, comms::PolyMesh& mesh, float scale,
                      int layers, int unused, float taperSlope, float weight);

}  // namespace voxel
