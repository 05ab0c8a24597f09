/*
 * Holds the shared factory pointer that Get() returns, null until one is published.
 */
#include "IDuvoDataSetFactory.h"

namespace duvo {

IDuvoDataSetFactory* IDuvoDataSetFactory::m_pFactory = nullptr;

IDuvoDataSetFactory::~IDuvoDataSetFactory() = default;

IDuvoDataSetFactory* IDuvoDataSetFactory::Get() {
    return m_pFactory;
}

}  // namespace duvo
