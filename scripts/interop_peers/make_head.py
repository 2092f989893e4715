# Run by scripts/interop inside Blender (blender -b --python this -- folder):
# a head-like model (a sphere stretched to 2 x 2.4 x 2.66, Z up as Blender
# keeps it) with two UV maps and two materials, each with an image of its
# own, written beside its images as Blender's exporters write OBJ, FBX,
# Collada, PLY and STL with their default settings.
import os
import sys

import bpy

out = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.mesh.primitive_uv_sphere_add(segments=32, ring_count=16, radius=1.0)
head = bpy.context.active_object
head.name = "Head"
head.scale = (1.0, 1.2, 1.33)
bpy.ops.object.transform_apply(scale=True)
mesh = head.data
mesh.uv_layers[0].name = "UVMap"
mesh.uv_layers.new(name="UVMap2")


def image(name, colour):
    img = bpy.data.images.new(name, 16, 16)
    img.pixels = list(colour) * 256
    img.filepath_raw = os.path.join(out, name + ".png")
    img.file_format = 'PNG'
    img.save()
    return img


for name, colour in (("tex_a", (0.9, 0.47, 0.08, 1)), ("tex_b", (0.1, 0.3, 0.8, 1))):
    material = bpy.data.materials.new(name.replace("tex", "Mat"))
    material.use_nodes = True
    nodes = material.node_tree
    texture = nodes.nodes.new("ShaderNodeTexImage")
    texture.image = image(name, colour)
    nodes.links.new(texture.outputs["Color"], nodes.nodes["Principled BSDF"].inputs["Base Color"])
    mesh.materials.append(material)
for polygon in mesh.polygons:
    polygon.material_index = 0 if polygon.center.z >= 0 else 1
bpy.ops.export_scene.fbx(filepath=os.path.join(out, "head.fbx"))
bpy.ops.wm.collada_export(filepath=os.path.join(out, "head.dae"))
bpy.ops.wm.obj_export(filepath=os.path.join(out, "head.obj"))
bpy.ops.export_mesh.ply(filepath=os.path.join(out, "head.ply"))
bpy.ops.export_mesh.stl(filepath=os.path.join(out, "head.stl"))
