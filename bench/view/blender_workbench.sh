#!/bin/sh
# The peer figure for bench_scene_view: Blender's workbench render of our own
# glTF export of the same scene at the same size, timed render by render.
# Usage: bench/view/blender_workbench.sh [BUILD_DIR] [SCENE.3ds] [WxH]
# Installs Blender through apt-get when it is missing (a benchmark's peer only;
# the tests never use it).
set -eu
build=${1:-build}
scene=${2:-../shared/corpus/3ds/l3dsviewer_CafeGirl2.3ds}
size=${3:-1920x1080}
if ! command -v blender >/dev/null 2>&1 || ! python3 -c "import numpy" 2>/dev/null; then
    apt-get install -y blender python3-numpy >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/scenetool" convert "$scene" "$work/scene.glb" -q
cat > "$work/render.py" <<PY
import time, sys
import numpy
# Blender's glTF importer still names numpy.bool, which newer numpy dropped.
numpy.bool = bool
import bpy
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath="$work/scene.glb")
scene = bpy.context.scene
scene.render.engine = "BLENDER_WORKBENCH"
w, h = "$size".split("x")
scene.render.resolution_x, scene.render.resolution_y = int(w), int(h)
scene.render.resolution_percentage = 100
scene.render.filepath = "$work/blender.png"
cams = [o for o in scene.objects if o.type == "CAMERA"]
if cams:
    scene.camera = cams[0]
else:
    # As the viewer's automatic camera: the scene's bounding sphere in a 45
    # degree view, from the front and a little above.
    import math, mathutils
    corners = [o.matrix_world @ mathutils.Vector(c) for o in scene.objects
               if o.type == "MESH" for c in o.bound_box]
    lo = mathutils.Vector([min(c[i] for c in corners) for i in range(3)])
    hi = mathutils.Vector([max(c[i] for c in corners) for i in range(3)])
    centre, radius = (lo + hi) / 2, (hi - lo).length / 2
    fov = math.radians(45)
    distance = radius * 1.08 / math.sin(fov / 2 * min(1, int(h) / int(w)))
    data = bpy.data.cameras.new("view")
    data.angle = fov
    data.clip_end = distance + 4 * radius
    camera = bpy.data.objects.new("view", data)
    scene.collection.objects.link(camera)
    camera.location = centre + mathutils.Vector((0, -distance * math.cos(0.42), distance * math.sin(0.42)))
    camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
    scene.camera = camera
# The first render builds Blender's caches; the figure is the mean of the next.
bpy.ops.render.render(write_still=True)
runs = 5
start = time.perf_counter()
for _ in range(runs):
    bpy.ops.render.render(write_still=False)
print("blender workbench %s: %.1f ms a frame" % ("$size", (time.perf_counter() - start) / runs * 1000))
PY
blender -b --python "$work/render.py" 2>/dev/null | grep "blender workbench"
cp "$work/blender.png" "${BLENDER_PICTURE:-/dev/null}" 2>/dev/null || true
