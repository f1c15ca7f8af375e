#pragma once

#include "a/x/One.h"
