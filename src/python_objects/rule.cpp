// Rule: the constructor matches its five arguments and converts them in parameter order, each
// failure carrying the note that names its parameter.
#include "python_objects/rule.h"

#include <array>

#include "binding/binding.h"
#include "python_objects/node_type.h"

namespace velmic::python_objects {
namespace {

using binding::Ref;

constexpr const char kRuleDoc[] =
    "Rule(nodetype, on_punishment, on_scale, off_punishment, off_scale)\n--\n\n"
    "the Rule defines the punishment we will enact upon our poor text";

constexpr const char* kRuleParameters[] = {"nodetype", "on_punishment", "on_scale",
                                           "off_punishment", "off_scale"};
constexpr binding::FunctionDescription kRuleNew{"Rule", "__new__", kRuleParameters, 5};

PyObject* rule_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return binding::guard([=] {
    std::array<PyObject*, 5> arguments{};
    binding::match_arguments(kRuleNew, args, kwargs, arguments);
    RuleFields fields;
    fields.nodetype = binding::convert_argument(
        "nodetype", [&] { return node_type_of(arguments[0]); });
    fields.on_punishment = binding::convert_argument(
        "on_punishment", [&] { return std::string(binding::utf8_of(arguments[1])); });
    fields.on_scale =
        binding::convert_argument("on_scale", [&] { return binding::u64_of(arguments[2]); });
    fields.off_punishment = binding::convert_argument(
        "off_punishment", [&] { return std::string(binding::utf8_of(arguments[3])); });
    fields.off_scale =
        binding::convert_argument("off_scale", [&] { return binding::u64_of(arguments[4]); });
    return binding::new_instance(type, std::move(fields));
  });
}

PyType_Slot rule_slots[] = {
    {Py_tp_doc, const_cast<char*>(kRuleDoc)},
    {Py_tp_new, reinterpret_cast<void*>(rule_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::dealloc_instance<RuleFields>)},
    {0, nullptr},
};

Ref make_rule_class() {
  return binding::make_class("builtins.Rule", binding::instance_size<RuleFields>(), rule_slots,
                             /*instantiable=*/true);
}

constinit binding::LazyClass rule_lazy_class{"Rule", make_rule_class};

}  // namespace

PyTypeObject* rule_class() { return rule_lazy_class.get(); }

}  // namespace velmic::python_objects
