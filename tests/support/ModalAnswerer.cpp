#include "ModalAnswerer.h"

#include <gtest/gtest.h>

namespace guitest {

ModalAnswerer::~ModalAnswerer() { verify(); }

void ModalAnswerer::verify()
{
    if (m_verified)
        return;
    m_verified = true;
    for (const QString& problem : problems())
        ADD_FAILURE() << problem.toStdString();
}

} // namespace guitest
