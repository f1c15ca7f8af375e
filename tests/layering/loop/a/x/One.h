#pragma once

#include "a/y/Two.h"
