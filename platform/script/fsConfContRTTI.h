#pragma once

#include "foundation/Exceptions.h"

class TfsScript;

// The error of a call through type information: a member the class does not have.
REFEKTA_DECLARE_EXCEPTION(TAbstractClassRTTIRegistratorException, Exception)

// Publishes TGConfigurationContainer and the enumeration TGContainerElementType.
void registerConfigurationContainer(TfsScript& unit);
