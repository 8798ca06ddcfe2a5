#pragma once
// Everything the color database library offers its callers.

#include "swatchbank/ColorDatabaseException.h"
#include "swatchbank/ColorDatabaseFactory.h"
#include "swatchbank/ColorDatabaseInterface.h"
#include "swatchbank/ColorDatabaseItem.h"
#include "swatchbank/DatabaseItemColorSpaces.h"
#include "swatchbank/SwatchbankException.h"
#include "swatchbank/SwatchbankVersion.h"
