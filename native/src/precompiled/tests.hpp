// Precompiled for every native test file: the core's heavy headers and
// GoogleTest.
#pragma once

#include "precompiled/core.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
