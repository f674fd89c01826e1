// The four element lists of the language database.
#pragma once

#include "language/uglslClasses.h"
#include "language/uglslFunction.h"
#include "language/uglslType.h"

class TglslTypeList : public TglslObjectlist<TglslType> {};
class TglslVariableList : public TglslObjectlist<TglslVariable> {};
class TglslFunctionList : public TglslObjectlist<TglslFunction> {};
class TglslConstantList : public TglslObjectlist<TglslConstant> {};
