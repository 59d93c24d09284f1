// PyNodeType, phases:
//   1. First use (the module's first exec step): under the process-once lock the class is made
//      from its three slots (repr, int, rich comparison), then one object per value 0..35, then
//      the objects are set as class attributes in value order. The class and the 36 objects are
//      published together, so whoever sees the class sees every value; the class namespace and
//      the cache each hold a reference, so rebinding an attribute from Python never frees one.
//   2. Later lookups (class attributes are plain namespace entries; Rule.nodetype comes through
//      node_type_object): one acquire load and a reference-count increment.
//   3. Comparison: against another PyNodeType by value; against anything else through
//      PyLong_AsLong (int, bool, __index__), where a failed conversion declines with
//      NotImplemented instead of raising. Only == and != answer.
#include "python_objects/node_type.h"

#include <array>
#include <cstddef>

#include "binding/binding.h"

namespace velmic::python_objects {
namespace {

using binding::Ref;

// The representation texts, "PyNodeType." + name, laid out at compile time.
constexpr std::string_view kReprPrefix = "PyNodeType.";
constexpr std::size_t kLongestRepr = 48;

struct ReprText {
  std::array<char, kLongestRepr> text{};
  std::size_t size = 0;
};

constexpr std::array<ReprText, kNodeTypeCount> make_repr_texts() {
  std::array<ReprText, kNodeTypeCount> texts{};
  for (std::size_t v = 0; v < kNodeTypeCount; ++v) {
    ReprText& repr = texts[v];
    for (char c : kReprPrefix) repr.text[repr.size++] = c;
    for (char c : kNodeTypeNames[v]) repr.text[repr.size++] = c;
  }
  return texts;
}

constexpr std::array<ReprText, kNodeTypeCount> kReprTexts = make_repr_texts();
static_assert(kReprTexts[5].size == 19);  // "PyNodeType.MdxjsEsm"

struct NodeTypeClass {
  PyTypeObject* type;
  std::array<PyObject*, kNodeTypeCount> values;
};

binding::ProcessOnce<NodeTypeClass> node_type_state;

std::size_t index_of(NodeType type) {
  return static_cast<std::size_t>(type);
}

PyObject* node_type_repr(PyObject* self) noexcept {
  return binding::guard([self] {
    const ReprText& repr = kReprTexts[index_of(binding::value_of<NodeType>(self))];
    return binding::new_str({repr.text.data(), repr.size});
  });
}

PyObject* node_type_int(PyObject* self) noexcept {
  return binding::guard(
      [self] { return binding::new_int(index_of(binding::value_of<NodeType>(self))); });
}

PyObject* node_type_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return binding::guard([=] {
    const long long mine = static_cast<long long>(binding::value_of<NodeType>(self));
    long long theirs = 0;
    if (Py_IS_TYPE(other, Py_TYPE(self))) {
      theirs = static_cast<long long>(binding::value_of<NodeType>(other));
    } else {
      const long converted = PyLong_AsLong(other);
      if (converted == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        return Ref::borrow(Py_NotImplemented);
      }
      theirs = converted;
    }
    switch (op) {
      case Py_EQ:
        return Ref::borrow(mine == theirs ? Py_True : Py_False);
      case Py_NE:
        return Ref::borrow(mine != theirs ? Py_True : Py_False);
      default:
        return Ref::borrow(Py_NotImplemented);
    }
  });
}

PyType_Slot node_type_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::dealloc_instance<NodeType>)},
    {Py_tp_repr, reinterpret_cast<void*>(node_type_repr)},
    {Py_nb_int, reinterpret_cast<void*>(node_type_int)},
    {Py_tp_richcompare, reinterpret_cast<void*>(node_type_richcompare)},
    {0, nullptr},
};

// Makes the class, its 36 objects and its attributes; on failure nothing is kept.
NodeTypeClass make_node_type_class() {
  Ref type_object = binding::make_class("builtins.PyNodeType", binding::instance_size<NodeType>(),
                                        node_type_slots, /*instantiable=*/false);
  auto* type = reinterpret_cast<PyTypeObject*>(type_object.get());
  std::array<Ref, kNodeTypeCount> values;
  for (std::size_t v = 0; v < kNodeTypeCount; ++v) {
    values[v] = binding::new_instance(type, static_cast<NodeType>(v));
  }
  for (std::size_t v = 0; v < kNodeTypeCount; ++v) {
    const std::string_view name = kNodeTypeNames[v];
    Ref key = binding::new_str(name);
    binding::check_status(PyObject_SetAttr(type_object.get(), key.get(), values[v].get()));
  }
  NodeTypeClass made{};
  made.type = reinterpret_cast<PyTypeObject*>(type_object.release());
  for (std::size_t v = 0; v < kNodeTypeCount; ++v) made.values[v] = values[v].release();
  return made;
}

const NodeTypeClass& node_type_class_state() {
  return node_type_state.get(make_node_type_class);
}

}  // namespace

PyTypeObject* node_type_class() {
  return node_type_class_state().type;
}

Ref node_type_object(NodeType type) {
  return Ref::borrow(node_type_class_state().values[index_of(type)]);
}

NodeType node_type_of(PyObject* object) {
  binding::instance_of(object, node_type_class(), "PyNodeType");
  return binding::value_of<NodeType>(object);
}

}  // namespace velmic::python_objects
