// Placement of entities: a local Transform, and the GlobalTransform the
// renderer computes each frame through the Parent/Children hierarchy.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vask {

struct Transform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    static Transform from_xyz(float x, float y, float z) { return Transform{{x, y, z}}; }
    static Transform from_translation(glm::vec3 t) { return Transform{t}; }
    Transform with_rotation(glm::quat q) const
    {
        Transform t = *this;
        t.rotation = q;
        return t;
    }
    Transform with_scale(glm::vec3 s) const
    {
        Transform t = *this;
        t.scale = s;
        return t;
    }
    glm::mat4 matrix() const;
};

// Written by the transform propagation in PostUpdate; read it afterwards.
struct GlobalTransform {
    glm::mat4 matrix{1.0f};
    glm::vec3 translation() const { return glm::vec3(matrix[3]); }
};

}  // namespace vask
