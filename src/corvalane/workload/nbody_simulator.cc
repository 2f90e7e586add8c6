#include "corvalane/workload/nbody_simulator.h"

#include <cmath>

#include "base/check.h"
#include "base/math_util.h"

namespace {

// Which child box holds each octant: x, y, z halves, true for the upper half
// (mid to max), false for the lower (min to mid).
constexpr bool kChildHigh[8][3] = {
    {true, true, true},  {false, true, true},  {false, false, true},  {true, false, true},
    {true, true, false}, {false, true, false}, {false, false, false}, {true, false, false},
};

bool contains(const Octant& octant, const float* p) {
  for (int axis = 0; axis < 3; ++axis) {
    if (!(octant.min[axis] <= p[axis] && p[axis] < octant.max[axis]))
      return false;
  }
  return true;
}

// The first child, in child order, whose half-open box holds p; null when p
// lies outside them all, which the fixed configuration never produces.
Octant* child_containing(const Octant& octant, const float* p) {
  for (Octant* child : octant.children) {
    if (contains(*child, p))
      return child;
  }
  return nullptr;
}

// b.force += mass x G x b.mass / r^2 along the unit vector from b to centre.
// No softening: callers never pair a body with itself.
void add_point_force(Body* b, float mass, const float* centre) {
  float delta[3];
  for (int axis = 0; axis < 3; ++axis)
    delta[axis] = centre[axis] - b->mass_centre[axis];
  const float r2 = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
  const float f = mass * kGravitationalConstant * b->mass / r2;
  const float r = std::sqrt(r2);
  for (int axis = 0; axis < 3; ++axis)
    b->force[axis] += f * delta[axis] / r;
}

// A step that takes a coordinate below bound_min re-enters at the top, one
// at or beyond bound_max at the bottom. A single wrap: the box is not left
// by more than its length in one step.
float wrap(float p, float bound_min, float bound_max) {
  if (bound_min - p > 0.0f)
    p = bound_max - (bound_min - p);
  if (p - bound_max >= 0.0f)
    p = p - bound_max + bound_min;
  return p;
}

}  // namespace

void Body::set_mass_centre(const float* p) {
  for (int axis = 0; axis < 3; ++axis)
    mass_centre[axis] = p[axis];
}

void Body::set_m_times_mc(const float* p) {
  for (int axis = 0; axis < 3; ++axis)
    m_times_mc[axis] = p[axis];
}

void Octant::add(Body* b) {
  if (b->absorbed)
    return;
  if (children[0] != nullptr) {
    add_body_to_internal_node(b);
  } else if (body == nullptr) {
    body = b;
    mass = b->mass;
    for (int axis = 0; axis < 3; ++axis) {
      centre[axis] = b->mass_centre[axis];
      m_times_mc[axis] = b->m_times_mc[axis];
    }
  } else if (side_length > min_side_length) {
    divide_octant_and_add_body(b);
  } else {
    // Too small to divide: the bodies merge, and the first keeps the sum
    // until the next reset.
    Body* stored = body;
    stored->mass += b->mass;
    for (int axis = 0; axis < 3; ++axis) {
      stored->m_times_mc[axis] += b->m_times_mc[axis];
      stored->mass_centre[axis] = stored->m_times_mc[axis] / stored->mass;
    }
    mass = stored->mass;
    for (int axis = 0; axis < 3; ++axis) {
      centre[axis] = stored->mass_centre[axis];
      m_times_mc[axis] = stored->m_times_mc[axis];
    }
    b->absorbed = true;
  }
}

void Octant::add_body_to_internal_node(Body* b) {
  mass += b->mass;
  for (int axis = 0; axis < 3; ++axis) {
    m_times_mc[axis] += b->m_times_mc[axis];
    centre[axis] = m_times_mc[axis] / mass;
  }
  if (Octant* child = child_containing(*this, b->mass_centre))
    child->add(b);
}

void Octant::divide_octant_and_add_body(Body* b) {
  divide_octant();
  Body* stored = body;
  if (Octant* child = child_containing(*this, stored->mass_centre))
    child->add(stored);
  body = nullptr;
  add_body_to_internal_node(b);
}

void Octant::divide_octant() {
  for (int i = 0; i < 8; ++i) {
    Octant* child = pool->get_new_octant_instance();
    float lower[3];
    float upper[3];
    for (int axis = 0; axis < 3; ++axis) {
      lower[axis] = kChildHigh[i][axis] ? mid[axis] : min[axis];
      upper[axis] = kChildHigh[i][axis] ? max[axis] : mid[axis];
    }
    child->set_bounds(lower, upper);
    child->min_side_length = min_side_length;
    children[i] = child;
  }
}

void Octant::set_bounds(const float* lower, const float* upper) {
  side_length = upper[0] - lower[0];
  CV_CHECK(std::fabs((upper[1] - lower[1]) - side_length) < 1e-8);
  CV_CHECK(std::fabs((upper[2] - lower[2]) - side_length) < 1e-8);
  for (int axis = 0; axis < 3; ++axis) {
    min[axis] = lower[axis];
    max[axis] = upper[axis];
    mid[axis] = lower[axis] + side_length * 0.5f;
  }
}

void Octant::add_force_to_body(Body* b, float theta) const {
  if (children[0] != nullptr) {
    const float d = distance(centre, b->mass_centre, 3);
    if (side_length / d < theta) {
      add_point_force(b, mass, centre);
      return;
    }
    for (const Octant* child : children)
      child->add_force_to_body(b, theta);
    return;
  }
  if (body == nullptr || body == b)
    return;
  add_point_force(b, mass, centre);
}

OctantPool::OctantPool(size_t max_num_instances)
    : storage_(max_num_instances, alignof(Octant)),
      next_(storage_.data()),
      max_num_instances_(max_num_instances) {}

Octant* OctantPool::get_new_octant_instance() {
  // Handing out more would run past the arena.
  CV_CHECK(num_instances_ < max_num_instances_);
  Octant* octant = next_++;
  ++num_instances_;
  *octant = Octant{};
  octant->pool = this;
  return octant;
}

void OctantPool::reset() {
  num_instances_ = 0;
  next_ = storage_.data();
}

BarnesHutNBodySimulator::~BarnesHutNBodySimulator() = default;

void BarnesHutNBodySimulator::init(Body* bodies,
                                   unsigned long n,
                                   unsigned long pool_size,
                                   float bound_min,
                                   float bound_max,
                                   float min_side_length,
                                   float theta,
                                   float time_step) {
  bodies_ = bodies;
  n_ = n;
  bound_min_ = bound_min;
  bound_max_ = bound_max;
  min_side_length_ = min_side_length;
  theta_ = theta;
  time_step_ = time_step;
  pool_.reset();
  pool_ = std::make_unique<OctantPool>(pool_size);
}

void BarnesHutNBodySimulator::run_simulation(unsigned long steps) {
  for (unsigned long s = 0; s < steps; ++s) {
    build_octree();
    for (size_t i = 0; i < n_; ++i) {
      Body* b = &bodies_[i];
      if (b->absorbed)
        continue;
      b->clear_force();
      root_->add_force_to_body(b, theta_);
    }
    update_positions();
    pool_->reset();
    root_ = nullptr;
  }
}

void BarnesHutNBodySimulator::build_octree() {
  root_ = pool_->get_new_octant_instance();
  const float lower[3] = {bound_min_, bound_min_, bound_min_};
  const float upper[3] = {bound_max_, bound_max_, bound_max_};
  root_->set_bounds(lower, upper);
  root_->min_side_length = min_side_length_;
  for (size_t i = 0; i < n_; ++i) {
    if (!bodies_[i].absorbed)
      root_->add(&bodies_[i]);
  }
}

void BarnesHutNBodySimulator::update_positions() {
  for (size_t i = 0; i < n_; ++i) {
    Body& b = bodies_[i];
    if (b.absorbed)
      continue;
    for (int axis = 0; axis < 3; ++axis) {
      b.velocity[axis] += time_step_ * b.force[axis] / b.mass;
      b.mass_centre[axis] =
          wrap(b.mass_centre[axis] + time_step_ * b.velocity[axis], bound_min_, bound_max_);
    }
  }
}
