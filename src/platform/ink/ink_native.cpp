// Native functions: arithmetic, comparison and casts of values, and the operations on lists.

#include "platform/ink/detail/story.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Evaluates a native operator by popping its operands, casting them to one shared type and
// dispatching on that type and the operator code. Rank orders the types for that choice: the
// operand with the higher rank decides, so an int meeting a float becomes a float. Operators on
// two operands where either is a list skip the shared cast and go through CallBinaryList, because
// a list may be combined with an int as it is. Integer arithmetic sits in IntOperation, which
// serves both the general route and the one that rewrites the evaluation stack in place, so the
// two agree. Failures go through Error, which this code relies on not to return.
int Rank(VT t) {
  switch (t) {
    case VT::Bool: return -1;
    case VT::Int: return 0;
    case VT::Float: return 1;
    case VT::List: return 2;
    case VT::String: return 3;
    case VT::DivertTarget: return 4;
    case VT::VarPointer: return 5;
    default: return 6;
  }
}

// Keeps the low 32 bits, so integer arithmetic wraps around: 2147483647 + 1 becomes -2147483648.
// Going through unsigned types keeps the narrowing well defined.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Truncates toward zero, so -2.7 gives -2. NaN and values outside the int range are handled first
// because converting them directly is undefined behaviour in C++.
int FloatToInt(float f) {
  if (std::isnan(f)) return 0;
  // The nearest float to 2147483647 is 2147483648, already one past INT_MAX, hence >= rather than
  // >.
  if (f >= 2147483647.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(f);
}

}  // namespace

// Returns the value unchanged when it already has the wanted type; a pair with no conversion ends
// in Error. Nothing converts to a list or a divert target, so comparing a string with a divert
// target fails here, before any comparison is made.
Value InkStory::Impl::Cast(const Value& v, VT to) {
  if (v.type == to) return v;
  // Has no return statement, so it depends on Error leaving by other means.
  auto bad = [&]() -> Value {
    Error("Can't cast " + v.ToString() + " from " + TypeName(v.type) + " to " + TypeName(to));
  };
  switch (v.type) {
    case VT::Bool:
      if (to == VT::Int) return Value::Int(v.i);
      if (to == VT::Float) return Value::Float(v.i ? 1.0f : 0.0f);
      if (to == VT::String) return Value::Str(v.i ? "true" : "false");
      return bad();
    case VT::Int:
      if (to == VT::Bool) return Value::Bool(v.i != 0);
      if (to == VT::Float) return Value::Float(static_cast<float>(v.i));
      if (to == VT::String) return Value::Str(std::to_string(v.i));
      return bad();
    case VT::Float:
      if (to == VT::Bool) return Value::Bool(v.f != 0.0f);
      if (to == VT::Int) return Value::Int(FloatToInt(v.f));
      if (to == VT::String) return Value::Str(FormatFloat(v.f));
      return bad();
    case VT::String:
      if (to == VT::Int || to == VT::Float) {
        char* end = nullptr;
        if (to == VT::Int) {
          long n = std::strtol(v.s.str().c_str(), &end, 10);
          // The whole text must be a number: "12" is accepted, while "12a" stops before the end
          // and is rejected. An empty string also leaves end at the terminator, so it needs its
          // own test.
          if (end && *end == 0 && !v.s.empty()) return Value::Int(static_cast<int>(n));
        } else {
          float f = std::strtof(v.s.str().c_str(), &end);
          if (end && *end == 0 && !v.s.empty()) return Value::Float(f);
        }
      }
      return bad();
    case VT::List:
      // A list counts as the value of its highest item, and an empty list as 0.
      if (to == VT::Int) return Value::Int(v.list->MaxItem() ? v.list->MaxItem()->value : 0);
      if (to == VT::Float) return Value::Float(static_cast<float>(v.list->MaxItem() ? v.list->MaxItem()->value : 0));
      if (to == VT::String) return Value::Str(v.ToString());
      return bad();
    default: return bad();
  }
}

void InkStory::Impl::CannotPerform(const NativeNode* fn, VT t) {
  Error(std::string("Cannot perform operation '") + fn->name + "' on " + TypeName(t));
}

// Collects the full contents of each list definition that the items' origins name, whether or not
// l holds them. An origin without a definition adds nothing.
InkList InkStory::Impl::ListAll(const InkList& l) {
  InkList out;
  for (auto& origin : l.OriginNames()) {
    if (const ListDefinition* def = data.FindList(origin))
      for (auto& item : def->items) out.Add(ListItem{def->name, item.first, item.second});
  }
  return out;
}

// Returns false, with result and isBool untouched, for a zero divisor or an operator that has no
// integer result; the caller decides what that means. Operands are 32-bit values held in 64 bits,
// so no sum, product or negation can overflow before Wrap.
bool InkStory::Impl::IntOperation(Op op, int64_t a, int64_t b, int* result, bool* isBool) {
  int64_t r;
  bool boolean = false;
  switch (op) {
    case Op::Add: r = Wrap(a + b); break;
    case Op::Subtract: r = Wrap(a - b); break;
    case Op::Multiply: r = Wrap(a * b); break;
    case Op::Divide:
      if (b == 0) return false;
      // Rounds toward zero: -7 / 2 is -3, and the matching remainder is -1. The 64-bit operands
      // also make -2147483648 / -1 computable; it wraps back to -2147483648.
      r = Wrap(a / b);
      break;
    case Op::Mod:
      if (b == 0) return false;
      r = Wrap(a % b);
      break;
    case Op::Negate: r = Wrap(-a); break;
    case Op::Equal: r = a == b, boolean = true; break;
    case Op::Greater: r = a > b, boolean = true; break;
    case Op::Less: r = a < b, boolean = true; break;
    case Op::GreaterEq: r = a >= b, boolean = true; break;
    case Op::LessEq: r = a <= b, boolean = true; break;
    case Op::NotEqual: r = a != b, boolean = true; break;
    case Op::Not: r = a == 0, boolean = true; break;
    case Op::And: r = a != 0 && b != 0, boolean = true; break;
    case Op::Or: r = a != 0 || b != 0, boolean = true; break;
    case Op::Min: r = std::min(a, b); break;
    case Op::Max: r = std::max(a, b); break;
    // An integer is already whole, so these three return it as it is.
    case Op::Floor:
    case Op::Ceiling:
    case Op::Int: r = a; break;
    default: return false;
  }
  *result = static_cast<int>(r);
  *isBool = boolean;
  return true;
}

// Shortcut for int and bool operands that overwrites the first operand instead of popping and
// pushing values. Each false return happens before the stack is changed, so CallNative can still
// take the same operands.
bool InkStory::Impl::IntNativeInPlace(const NativeNode* fn) {
  auto& stack = state->evalStack;
  const size_t n = static_cast<size_t>(fn->args);
  if (n < 1 || n > 2 || stack.size() < n) return false;
  // With one argument, x and y are the same element; with two, x lies just below y.
  Value& x = stack[stack.size() - n];
  const Value& y = stack.back();
  auto intLike = [](const Value& v) { return v.type == VT::Int || v.type == VT::Bool; };
  if (!intLike(x) || !intLike(y)) return false;
  int result;
  bool isBool;
  if (!IntOperation(fn->op, x.i, n == 2 ? y.i : 0, &result, &isBool)) return false;
  // The result must be computed by now, since popping ends the life of the element y refers to. x
  // stays valid.
  if (n == 2) stack.pop_back();
  x.type = isBool ? VT::Bool : VT::Int;
  x.i = result;
  return true;
}

// Pops the operands and returns the result without pushing it. params has room for two, so
// fn->args must not exceed 2.
Value InkStory::Impl::CallNative(const NativeNode* fn) {
  int n = fn->args;
  if (static_cast<int>(state->evalStack.size()) < n) Error("trying to pop too many objects");
  Value params[2];
  // The last operand is on top of the stack, so filling from the end restores the written order,
  // which matters for subtraction and division.
  for (int i = n - 1; i >= 0; --i) params[i] = Pop();
  bool hasList = false;
  for (int i = 0; i < n; ++i) {
    if (params[i].type == VT::Void)
      Error("Attempting to perform operation on a void value. Did you forget to 'return' a value from a function you called here?");
    if (params[i].type == VT::List) hasList = true;
  }
  // Must come before the shared cast: a list outranks an int, and Cast cannot turn an int into a
  // list.
  if (n == 2 && hasList) return CallBinaryList(fn, params[0], params[1]);
  // Starting at Int, above Bool, means bools are calculated as ints: true + true gives 2.
  VT valType = VT::Int;
  for (int i = 0; i < n; ++i)
    if (Rank(params[i].type) > Rank(valType)) valType = params[i].type;
  // For example, 7 and 2.5 become 7.0 and 2.5, while "a" and 1 become "a" and "1", which Add joins
  // to "a1".
  for (int i = 0; i < n; ++i) params[i] = Cast(params[i], valType);
  const Value& x = params[0];
  const Value& y = params[1];
  switch (valType) {
    case VT::Int: {
      int64_t a = x.i, b = n == 2 ? y.i : 0;
      int result;
      bool isBool;
      if (IntOperation(fn->op, a, b, &result, &isBool)) return isBool ? Value::Bool(result != 0) : Value::Int(result);
      // Reached only when IntOperation declined, so Divide or Mod here means the divisor was 0.
      // Pow and Float are handled here because they give a float even for ints: 2 to the power 3
      // is 8.0.
      switch (fn->op) {
        case Op::Divide:
        case Op::Mod: Error("Divide by zero");
        case Op::Pow: return Value::Float(static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b))));
        case Op::Float: return Value::Float(static_cast<float>(a));
        default: CannotPerform(fn, valType);
      }
    }
    case VT::Float: {
      float a = x.f, b = n == 2 ? y.f : 0.0f;
      switch (fn->op) {
        case Op::Add: return Value::Float(a + b);
        case Op::Subtract: return Value::Float(a - b);
        case Op::Multiply: return Value::Float(a * b);
        case Op::Divide: return Value::Float(a / b);
        // The remainder takes the sign of the dividend, as with ints: -7.5 mod 2 is -1.5.
        case Op::Mod: return Value::Float(std::fmod(a, b));
        case Op::Negate: return Value::Float(-a);
        case Op::Equal: return Value::Bool(a == b);
        case Op::Greater: return Value::Bool(a > b);
        case Op::Less: return Value::Bool(a < b);
        case Op::GreaterEq: return Value::Bool(a >= b);
        case Op::LessEq: return Value::Bool(a <= b);
        case Op::NotEqual: return Value::Bool(a != b);
        case Op::Not: return Value::Bool(a == 0.0f);
        case Op::And: return Value::Bool(a != 0.0f && b != 0.0f);
        case Op::Or: return Value::Bool(a != 0.0f || b != 0.0f);
        case Op::Min: return Value::Float(std::min(a, b));
        case Op::Max: return Value::Float(std::max(a, b));
        case Op::Pow: return Value::Float(static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b))));
        // Floor and Ceiling keep the float type, so 2.7 floors to 2.0; only Int changes the type,
        // giving 2.
        case Op::Floor: return Value::Float(static_cast<float>(std::floor(static_cast<double>(a))));
        case Op::Ceiling: return Value::Float(static_cast<float>(std::ceil(static_cast<double>(a))));
        case Op::Int: return Value::Int(FloatToInt(a));
        case Op::Float: return Value::Float(a);
        default: CannotPerform(fn, valType);
      }
    }
    case VT::String: {
      switch (fn->op) {
        case Op::Add: return Value::Str(x.s.str() + y.s.str());
        case Op::Equal: return Value::Bool(x.s == y.s);
        case Op::NotEqual: return Value::Bool(!(x.s == y.s));
        // An empty search text is found in every string, so Has is then true; with lists, an empty
        // right side makes it false.
        case Op::Has: return Value::Bool(x.s.str().find(y.s.str()) != std::string::npos);
        case Op::Hasnt: return Value::Bool(x.s.str().find(y.s.str()) == std::string::npos);
        default: CannotPerform(fn, valType);
      }
    }
    case VT::DivertTarget: {
      switch (fn->op) {
        case Op::Equal: return Value::Bool(x.s == y.s);
        case Op::NotEqual: return Value::Bool(!(x.s == y.s));
        default: CannotPerform(fn, valType);
      }
    }
    // Only operators with one operand arrive here, as pairs containing a list left earlier.
    case VT::List: {
      const InkList& l = *x.list;
      switch (fn->op) {
        // Gives an int 1 or 0, where the numeric cases give a bool.
        case Op::Not: return Value::Int(l.items.empty() ? 1 : 0);
        // Gathers the items of the origin definitions that l does not contain, the complement
        // within ListAll.
        case Op::Invert: {
          InkList out;
          for (auto& origin : l.OriginNames()) {
            if (const ListDefinition* def = data.FindList(origin))
              for (auto& item : def->items) {
                ListItem it{def->name, item.first, item.second};
                if (!l.Contains(it)) out.Add(it);
              }
          }
          return Value::ListV(std::move(out));
        }
        case Op::All: return Value::ListV(ListAll(l));
        case Op::ListMin: {
          InkList out;
          if (auto* m = l.MinItem()) out.Add(*m);
          return Value::ListV(std::move(out));
        }
        case Op::ListMax: {
          InkList out;
          if (auto* m = l.MaxItem()) out.Add(*m);
          return Value::ListV(std::move(out));
        }
        case Op::Count: return Value::Int(static_cast<int>(l.items.size()));
        case Op::ValueOfList: return Value::Int(l.MaxItem() ? l.MaxItem()->value : 0);
        default: CannotPerform(fn, valType);
      }
    }
    default: CannotPerform(fn, valType);
  }
}

// Expects at least one operand to be a list. Pairings that no branch accepts, such as an int on
// the left of Add, fall through to the Error at the end.
Value InkStory::Impl::CallBinaryList(const NativeNode* fn, const Value& v1, const Value& v2) {
  // Moves each item along its own definition: adding 1 to an item of value 2 gives the item of
  // value 3 there. An item with no counterpart at the new value is dropped, so the result can be
  // shorter or empty.
  if ((fn->op == Op::Add || fn->op == Op::Subtract) && v1.type == VT::List && v2.type == VT::Int) {
    InkList out;
    for (auto& item : v1.list->items) {
      int64_t target = fn->op == Op::Add ? static_cast<int64_t>(item.value) + v2.i
                                         : static_cast<int64_t>(item.value) - v2.i;
      if (const ListDefinition* def = data.FindList(item.origin))
        if (auto* found = def->FindByValue(Wrap(target))) out.Add(ListItem{def->name, found->first, found->second});
    }
    return Value::ListV(std::move(out));
  }
  // A list paired with another type is judged by truthiness alone, so no cast is needed.
  if ((fn->op == Op::And || fn->op == Op::Or) && (v1.type != VT::List || v2.type != VT::List)) {
    bool a = IsTruthy(v1), b = IsTruthy(v2);
    return Value::Bool(fn->op == Op::And ? (a && b) : (a || b));
  }
  if (v1.type == VT::List && v2.type == VT::List) {
    const InkList& x = *v1.list;
    const InkList& y = *v2.list;
    switch (fn->op) {
      case Op::Add: {
        InkList out = x;
        for (auto& it : y.items) out.Add(it);
        return Value::ListV(std::move(out));
      }
      case Op::Subtract: {
        InkList out;
        for (auto& it : x.items)
          if (!y.Contains(it)) out.Add(it);
        return Value::ListV(std::move(out));
      }
      case Op::Intersect: {
        InkList out;
        for (auto& it : x.items)
          if (y.Contains(it)) out.Add(it);
        return Value::ListV(std::move(out));
      }
      case Op::Has:
      case Op::Hasnt: {
        // An empty list on either side counts as not contained, so Has is false and Hasnt true
        // even for two empty lists.
        bool contains = !y.items.empty() && !x.items.empty();
        if (contains)
          for (auto& it : y.items)
            if (!x.Contains(it)) {
              contains = false;
              break;
            }
        return Value::Bool(fn->op == Op::Has ? contains : !contains);
      }
      case Op::Equal:
      case Op::NotEqual: {
        // With equal sizes and no repeated items, checking one direction is enough; order does not
        // matter.
        bool eq = x.items.size() == y.items.size();
        if (eq)
          for (auto& it : x.items)
            if (!y.Contains(it)) {
              eq = false;
              break;
            }
        return Value::Bool(fn->op == Op::Equal ? eq : !eq);
      }
      // True only when the ranges do not overlap: values {3,4} exceed {1,2}, but {2,4} do not
      // exceed {1,3}. Empty lists are settled first because the lowest and highest items are
      // dereferenced afterwards.
      case Op::Greater:
        if (x.items.empty()) return Value::Bool(false);
        if (y.items.empty()) return Value::Bool(true);
        return Value::Bool(x.MinItem()->value > y.MaxItem()->value);
      // Compares lowest with lowest and highest with highest, so {2,4} >= {1,3} holds although >
      // does not. Two empty lists give false here, even though Equal gives true.
      case Op::GreaterEq:
        if (x.items.empty()) return Value::Bool(false);
        if (y.items.empty()) return Value::Bool(true);
        return Value::Bool(x.MinItem()->value >= y.MinItem()->value && x.MaxItem()->value >= y.MaxItem()->value);
      // Mirrors Greater with the emptiness tests swapped: an empty left side is less than any list
      // that has items.
      case Op::Less:
        if (y.items.empty()) return Value::Bool(false);
        if (x.items.empty()) return Value::Bool(true);
        return Value::Bool(x.MaxItem()->value < y.MinItem()->value);
      case Op::LessEq:
        if (y.items.empty()) return Value::Bool(false);
        if (x.items.empty()) return Value::Bool(true);
        return Value::Bool(x.MaxItem()->value <= y.MaxItem()->value && x.MinItem()->value <= y.MinItem()->value);
      case Op::And: return Value::Bool(!x.items.empty() && !y.items.empty());
      case Op::Or: return Value::Bool(!x.items.empty() || !y.items.empty());
      case Op::Min:
      case Op::Max: {
        // Not defined on lists by the reference; compare by value as numbers do.
        CannotPerform(fn, VT::List);
      }
      default: CannotPerform(fn, VT::List);
    }
  }
  Error(std::string("Can not call use '") + fn->name + "' operation on " + TypeName(v1.type) + " and " +
        TypeName(v2.type));
}
