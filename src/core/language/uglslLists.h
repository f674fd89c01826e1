// The four element lists of the language database.
#pragma once

#include "core/language/uglslClasses.h"
#include "core/language/uglslFunction.h"
#include "core/language/uglslType.h"

class TglslTypeList : public TglslObjectlist<TglslType> {};
class TglslVariableList : public TglslObjectlist<TglslVariable> {};
class TglslFunctionList : public TglslObjectlist<TglslFunction> {};
class TglslConstantList : public TglslObjectlist<TglslConstant> {};
