#pragma once
#include "pch_core.h"
