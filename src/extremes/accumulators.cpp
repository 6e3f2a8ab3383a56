#include "extremes/accumulators.hpp"
