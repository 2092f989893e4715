# Run by scripts/interop inside Blender (blender -b --python this -- list out):
# imports every file of the list into an empty scene and writes, per file,
# what Blender sees: triangles, UV sets, materials, maps found, the polygons
# whose material's image shows at their texture coordinates the colour that
# the paint list gives for that material (PAINT="Name=r,g,b;..." or, for a
# gradient, "Name=uv,b;..." in the environment), and the size along x, y
# and z in thousandths, in the axes of the program (Y up: Blender's x, z, y);
# beside it (out.uv.tsv) every corner of every UV layer.
import os
import sys

import bpy

args = sys.argv[sys.argv.index("--") + 1:]
listing, out = args[0], args[1]
# "Name=r,g,b" paints a material one colour; "Name=uv,b" a gradient over
# texture space, red = u and green = v (0..255), with that blue.
paint = {}
for item in os.environ.get("PAINT", "").split(";"):
    if "=" in item:
        name, rgb = item.split("=")
        paint[name] = tuple(c if c == "uv" else int(c) for c in rgb.split(","))


def wanted(rule, u, v):
    if rule[0] == "uv":
        return (round(min(max(u, 0), 1) * 255), round(min(max(v, 0), 1) * 255), rule[1])
    return rule
importers = {
    ".obj": lambda p: bpy.ops.wm.obj_import(filepath=p),
    ".fbx": lambda p: bpy.ops.import_scene.fbx(filepath=p),
    ".dae": lambda p: bpy.ops.wm.collada_import(filepath=p),
    ".ply": lambda p: bpy.ops.import_mesh.ply(filepath=p),
    ".stl": lambda p: bpy.ops.import_mesh.stl(filepath=p),
}


def image_of(material):
    if not material or not material.use_nodes:
        return None
    for n in material.node_tree.nodes:
        if n.type == 'TEX_IMAGE' and n.image:
            return n.image
    return None


def shows(img, u, v, want):
    w, h = img.size
    if w == 0 or h == 0:
        return False
    x = min(max(int(u * w), 0), w - 1)
    y = min(max(int(v * h), 0), h - 1)  # bottom row first
    at = (y * w + x) * 4
    px = list(img.pixels[at:at + 3])
    # Blender keeps sRGB pictures as they are in pixels, but a float picture
    # (EXR) in linear values: those are turned to sRGB, in which the paint
    # list is given (192 of 255 is read as 0.5271 from an EXR).
    if img.is_float or img.colorspace_settings.name in ("Linear", "Linear Rec.709", "Non-Color"):
        px = [12.92 * c if c <= 0.0031308 else 1.055 * max(c, 0.0) ** (1 / 2.4) - 0.055 for c in px]
    return all(abs(int(round(px[i] * 255)) - want[i]) <= 4 for i in range(3))


rows = []
corners = []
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
    triangles = uvs = shown = 0
    materials = set()
    low = [1e30] * 3
    high = [-1e30] * 3
    for o in bpy.data.objects:
        if o.type != 'MESH':
            continue
        m = o.data
        triangles += sum(len(p.vertices) - 2 for p in m.polygons)
        uvs = max(uvs, len(m.uv_layers))
        for mat in m.materials:
            if mat:
                materials.add(mat.name)
        for v in m.vertices:
            co = o.matrix_world @ v.co
            for k in range(3):
                low[k], high[k] = min(low[k], co[k]), max(high[k], co[k])
        # Every corner of every UV layer, for the corner by corner comparison
        # of the layouts: the layer's place, the corner's position and its
        # polygon's centre in the program's axes (Blender's x, z, -y), u, v.
        for li, uv_layer in enumerate(m.uv_layers):
            for p in m.polygons:
                centre = [0.0, 0.0, 0.0]
                points = []
                for i in p.loop_indices:
                    co = o.matrix_world @ m.vertices[m.loops[i].vertex_index].co
                    points.append((co[0], co[2], -co[1]))
                    for k in range(3):
                        centre[k] += points[-1][k] / len(p.loop_indices)
                for i, q in zip(p.loop_indices, points):
                    u, v = uv_layer.data[i].uv
                    corners.append("%s\t%d\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\n" %
                                   ((path, li) + q + tuple(centre) + (u, v)))
        layer = m.uv_layers.active
        if not layer or not paint:
            continue
        pixels = {}
        for p in m.polygons:
            mat = m.materials[p.material_index] if p.material_index < len(m.materials) else None
            img = image_of(mat)
            want = paint.get(mat.name.split(".")[0]) if mat else None
            if not img or not want:
                continue
            u = sum(layer.data[i].uv[0] for i in p.loop_indices) / len(p.loop_indices)
            v = sum(layer.data[i].uv[1] for i in p.loop_indices) / len(p.loop_indices)
            shown += 1 if shows(img, u, v, wanted(want, u, v)) else 0
    maps = set()
    for mat in bpy.data.materials:
        img = image_of(mat)
        if img:
            f = os.path.normpath(bpy.path.abspath(img.filepath, library=img.library))
            if os.path.isfile(f):
                maps.add(f)
    size = [round((high[k] - low[k]) * 1000) if high[k] >= low[k] else 0 for k in (0, 2, 1)]
    rows.append("%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n" %
                ((path, triangles, uvs, len(materials), len(maps), shown) + tuple(size)))
with open(out, "w") as f:
    f.writelines(rows)
with open(out + ".uv.tsv", "w") as f:
    f.writelines(corners)
