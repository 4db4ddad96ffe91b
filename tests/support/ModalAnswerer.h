#pragma once

#include "BoxAnswerer.h"

namespace guitest {

// A BoxAnswerer that holds the test to its queue: each unexpected box, and
// answers never used, are test failures, told by verify() or at destruction.
class ModalAnswerer : public BoxAnswerer {
public:
    using BoxAnswerer::BoxAnswerer;
    ~ModalAnswerer() override;

    void verify();

private:
    bool m_verified = false;
};

} // namespace guitest
