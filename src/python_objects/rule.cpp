// Rule: the constructor matches its five arguments and converts them in parameter order, each
// failure carrying the note that names its parameter; only then are the two punishment names
// checked, on before off. The fields never change afterwards, and every attribute read makes a
// new Python object from them (nodetype: the one shared PyNodeType object of the value).
#include "python_objects/rule.h"

#include <array>
#include <string_view>
#include <utility>

#include "binding/binding.h"
#include "python_objects/node_type.h"
#include "rule_manager/punishments.h"

namespace velmic::python_objects {
namespace {

using binding::Ref;
using rule_manager::punishments::lookup_punishment;

// CPython reads the first line followed by \n--\n\n as the text signature, so help() and inspect
// show the five parameters.
constexpr const char kRuleDoc[] =
    "Rule(nodetype, on_punishment, on_scale, off_punishment, off_scale)\n--\n\n"
    "the Rule defines the punishment we will enact upon our poor text";

// Order matters: the body reads arguments[0] as nodetype through arguments[4] as off_scale,
// following this list.
constexpr const char* kRuleParameters[] = {"nodetype", "on_punishment", "on_scale",
                                           "off_punishment", "off_scale"};
constexpr binding::FunctionDescription kRuleNew{"Rule", "__new__", kRuleParameters, 5};

// ValueError "Unknown {side} '{name}'", the name exactly as given (a NUL inside it included).
binding::PythonError unknown_punishment(std::string_view side, std::string_view name) {
  // With side on_punishment and name foo, the message is Unknown on_punishment 'foo'.
  std::string message = "Unknown ";
  message.append(side).append(" '").append(name).append("'");
  Ref text = binding::new_str(message);
  // Calling the ValueError class with the text makes the exception object, which is wrapped and
  // returned for the caller to throw.
  return binding::PythonError(binding::check(PyObject_CallOneArg(PyExc_ValueError, text.get())));
}

PyObject* rule_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return binding::guard([=] {
    std::array<PyObject*, 5> arguments{};
    binding::match_arguments(kRuleNew, args, kwargs, arguments);
    using binding::convert_argument;
    const NodeType nodetype =
        convert_argument("nodetype", [&] { return node_type_of(arguments[0]); });
    // Copied into an owned std::string because the Rule keeps the name after the argument str may
    // be gone.
    std::string on_punishment = convert_argument(
        "on_punishment", [&] { return std::string(binding::utf8_of(arguments[1])); });
    const std::uint64_t on_scale =
        convert_argument("on_scale", [&] { return binding::u64_of(arguments[2]); });
    std::string off_punishment = convert_argument(
        "off_punishment", [&] { return std::string(binding::utf8_of(arguments[3])); });
    const std::uint64_t off_scale =
        convert_argument("off_scale", [&] { return binding::u64_of(arguments[4]); });
    // new_ checks both names before the instance exists, so a failing name leaves no half-made
    // Rule behind.
    return binding::new_instance(type,
                                 RuleFields::new_(nodetype, std::move(on_punishment), on_scale,
                                                  std::move(off_punishment), off_scale));
  });
}

// Returns the shared object, so reading nodetype on any Rules with the same value gives the
// identical object.
Ref read_nodetype(const RuleFields& fields) {
  return node_type_object(fields.nodetype);
}
Ref read_on_punishment(const RuleFields& fields) {
  return binding::new_str(fields.on_punishment);
}
Ref read_on_scale(const RuleFields& fields) {
  return binding::new_int(fields.on_scale);
}
Ref read_off_punishment(const RuleFields& fields) {
  return binding::new_str(fields.off_punishment);
}
Ref read_off_scale(const RuleFields& fields) {
  return binding::new_int(fields.off_scale);
}

PyGetSetDef rule_properties[] = {
    binding::read_only_property("nodetype", binding::property_getter<RuleFields, read_nodetype>),
    binding::read_only_property("on_punishment",
                                binding::property_getter<RuleFields, read_on_punishment>),
    binding::read_only_property("on_scale", binding::property_getter<RuleFields, read_on_scale>),
    binding::read_only_property("off_punishment",
                                binding::property_getter<RuleFields, read_off_punishment>),
    binding::read_only_property("off_scale", binding::property_getter<RuleFields, read_off_scale>),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Unlike Chunk, a Py_tp_new slot makes Rule callable from Python.
PyType_Slot rule_slots[] = {
    {Py_tp_doc, const_cast<char*>(kRuleDoc)},
    {Py_tp_new, reinterpret_cast<void*>(rule_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::dealloc_instance<RuleFields>)},
    {Py_tp_getset, rule_properties},
    {0, nullptr},
};

Ref make_rule_class() {
  return binding::make_class("builtins.Rule", binding::instance_size<RuleFields>(), rule_slots,
                             /*instantiable=*/true);
}

constinit binding::LazyClass rule_lazy_class{"Rule", make_rule_class};

}  // namespace

// Both lookups run before either name is moved; if both names are unknown, only the on_punishment
// error is raised.
RuleFields RuleFields::new_(NodeType nodetype, std::string on_punishment, std::uint64_t on_scale,
                            std::string off_punishment, std::uint64_t off_scale) {
  if (!lookup_punishment(on_punishment)) throw unknown_punishment("on_punishment", on_punishment);
  if (!lookup_punishment(off_punishment)) {
    throw unknown_punishment("off_punishment", off_punishment);
  }
  return RuleFields{nodetype, std::move(on_punishment), on_scale, std::move(off_punishment),
                    off_scale};
}

// The type check comes first, so value_of is reached only for Rule objects. The reference stays
// valid only while `object` lives, so callers convert it at once, as Chunker's constructor does
// through try_from.
const RuleFields& RuleFields::extract(PyObject* object) {
  binding::instance_of(object, rule_class(), "Rule");
  return binding::value_of<RuleFields>(object);
}

// Dereferencing the lookups cannot hit an empty result because new_ refused unknown names. The
// node type narrows to uint8_t, which holds every value from 0 to 35.
rule_manager::rules::Rule try_from(const RuleFields& fields) {
  return rule_manager::rules::Rule{static_cast<std::uint8_t>(fields.nodetype),
                                   *lookup_punishment(fields.on_punishment), fields.on_scale,
                                   *lookup_punishment(fields.off_punishment), fields.off_scale};
}

// Makes the class on first use; extract relies on it to check types.
PyTypeObject* rule_class() {
  return rule_lazy_class.get();
}

}  // namespace velmic::python_objects
