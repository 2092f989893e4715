# Run by scripts/interop inside Blender (blender -b --python this -- list out):
# imports every file of the list into an empty scene and writes, per file,
# the triangles, UV sets, materials and maps found that Blender sees.
import os
import sys

import bpy

args = sys.argv[sys.argv.index("--") + 1:]
listing, out = args[0], args[1]
importers = {
    ".obj": lambda p: bpy.ops.wm.obj_import(filepath=p),
    ".fbx": lambda p: bpy.ops.import_scene.fbx(filepath=p),
    ".dae": lambda p: bpy.ops.wm.collada_import(filepath=p),
    ".ply": lambda p: bpy.ops.import_mesh.ply(filepath=p),
    ".stl": lambda p: bpy.ops.import_mesh.stl(filepath=p),
}
rows = []
for path in open(listing).read().split("\n"):
    if not path:
        continue
    ext = os.path.splitext(path)[1].lower()
    if ext not in importers:
        rows.append("%s\tn/a\n" % path)
        continue
    bpy.ops.wm.read_factory_settings(use_empty=True)
    try:
        result = importers[ext](path)
    except Exception as e:  # the peer refused the file
        rows.append("%s\terror %s\n" % (path, str(e).replace("\n", " ")[:120]))
        continue
    if "FINISHED" not in result:
        rows.append("%s\terror %s\n" % (path, result))
        continue
    triangles = uvs = 0
    materials = set()
    for o in bpy.data.objects:
        if o.type != 'MESH':
            continue
        m = o.data
        triangles += sum(len(p.vertices) - 2 for p in m.polygons)
        uvs = max(uvs, len(m.uv_layers))
        for mat in m.materials:
            if mat:
                materials.add(mat.name)
    maps = set()
    for mat in bpy.data.materials:
        if not mat.use_nodes:
            continue
        for n in mat.node_tree.nodes:
            if n.type == 'TEX_IMAGE' and n.image:
                f = os.path.normpath(bpy.path.abspath(n.image.filepath, library=n.image.library))
                if os.path.isfile(f):
                    maps.add(f)
    rows.append("%s\t%d\t%d\t%d\t%d\n" % (path, triangles, uvs, len(materials), len(maps)))
with open(out, "w") as f:
    f.writelines(rows)
