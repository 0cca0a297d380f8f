// scene/normals.h: the face and vertex normal rule, shared by the normal set-up
// and the transform pass of morphing objects.
#pragma once
#include "scene/records.h"

// Face normals from the `from` positions of each face's corner vertices, stored
// in the faces' `face_out`; vertex normals, the normalized average of the normals
// of the faces naming the vertex (once per face), stored in the vertices'
// `vertex_out`.
void normals_rule(Object* object, Vector Vertex::*from, Vector Face::*face_out,
                  Vector Vertex::*vertex_out);
