//===- ControlFlowPropertyTest.cpp - Random If/Else/While programs --------===//
//
// Random nests of If/Else/While with var assignments are written with the
// language and run through the JIT, and compared with a tiny interpreter of
// the same program. PHI bugs show up as different results. The generator
// keeps to the language's rules: a While condition compares a counter made
// before the loop with a literal, no code follows an If whose branches all
// return, no loop body ends in a return, and vars made in a branch die
// there.
//
//===----------------------------------------------------------------------===//

#include "WriterHarness.h"

#include "LLVMIRWriter.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <memory>
#include <random>
#include <string>

using namespace llvm;
using namespace LLVMIRWriter;
using Internal::Register;

namespace {

// K decides which fields count: Id for Var, C for Const, and Op with exactly two entries in Sub
// for Bin. The others keep their defaults and are not read.
struct Expr {
  enum Kind { Var, Const, Bin } K = Const;
  int Id = 0;
  int32_t C = 0;
  char Op = '+';
  std::vector<Expr> Sub;
};

// The letter l stands for <=, g for >=, = for == and ! for !=. A While uses only Cmp and reads g
// differently, as bound > counter.
struct Cond {
  Expr A, B;
  char Cmp = '<'; // < l > g = !
};

// Let and Assign use Id and E, and Return uses E. If uses C, Then and Else. While uses Id for its
// counter, Bound for the literal, C.Cmp for the form of the test and Then for the body.
struct Stmt {
  enum Kind { Assign, Let, If, While, Return } K = Assign;
  int Id = 0;
  Expr E;
  Cond C;
  std::vector<Stmt> Then, Else;
  // Kept apart from Else because a generated else branch can be empty and must still be written as
  // an Else.
  bool HasElse = false;
  int32_t Bound = 0;
};
using Seq = std::vector<Stmt>;

struct Program {
  Seq Body;
  // Ids run from 0 to NumVars - 1 and are not reused within a program, so this is the size of both
  // the interpreter's Env and the emitter's Slots.
  int NumVars = 0;
};

bool hasVar(const Expr &E) {
  if (E.K == Expr::Var)
    return true;
  for (const Expr &S : E.Sub)
    if (hasVar(S))
      return true;
  return false;
}

// Looking at the last statement is enough because seq stops as soon as a sequence returns on all
// paths. A While never counts, since its body may run zero times.
bool allReturn(const Seq &S) {
  if (S.empty())
    return false;
  const Stmt &L = S.back();
  if (L.K == Stmt::Return)
    return true;
  return L.K == Stmt::If && L.HasElse && allReturn(L.Then) && allReturn(L.Else);
}

// All random choices go through pick, so a seed fixes the programs. The standard does not fix how
// uniform_int_distribution maps its input, so another standard library can produce different
// programs from the same seed.
class Generator {
public:
  explicit Generator(unsigned Seed) : R(Seed) {}

  Program make() {
    Program P;
    // Ids start again for each program while the random engine runs on, so one generator gives a
    // series of different programs.
    Next = 0;
    std::vector<int> Visible, Assignable;
    for (int I = 0; I < 4; ++I) {
      Visible.push_back(Next);
      Assignable.push_back(Next);
      ++Next;
    }
    // v3 starts as a literal.
    Stmt Init;
    Init.K = Stmt::Let;
    Init.Id = 3;
    Init.E = constant();
    P.Body.push_back(Init);
    // seq takes its lists by value, so vars it makes do not reach Visible here; the final hash
    // covers v0 to v3 alone.
    Seq Rest = seq(0, Visible, Assignable, false, false);
    P.Body.insert(P.Body.end(), Rest.begin(), Rest.end());
    // A Return is added only if some path reaches the end. Without it that path would have no
    // result; after an If that returns on both sides it would be unreachable code.
    if (!allReturn(P.Body)) {
      Stmt Ret;
      Ret.K = Stmt::Return;
      Ret.E = hashOf(Visible);
      P.Body.push_back(Ret);
    }
    P.NumVars = Next;
    return P;
  }

private:
  std::mt19937 R;
  int Next = 0;

  int pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(R); }

  Expr constant() {
    Expr E;
    E.K = Expr::Const;
    // The values differ in the width they need: 7 fits 8 bits, -129 and 300 need 16, and 70000
    // needs 32. This exercises the sizing of literals in Emitter::expr.
    static const int32_t Pool[] = {0, 1, 2, 3, -1, 7, 100, -129, 300, 70000};
    E.C = Pool[pick(std::size(Pool))];
    return E;
  }

  Expr expr(const std::vector<int> &Visible, int Depth) {
    // From depth 2 on, only a literal or a var can be drawn, which bounds the tree. Starting at 0
    // allows two levels of operators, and cond starts at 1 to allow one.
    int Choice = pick(Depth > 1 ? 2 : 4);
    if (Choice == 0)
      return constant();
    if (Choice == 1) {
      Expr E;
      E.K = Expr::Var;
      E.Id = Visible[pick(Visible.size())];
      return E;
    }
    Expr E;
    E.K = Expr::Bin;
    E.Op = "+-*&|^"[pick(6)];
    E.Sub.push_back(expr(Visible, Depth + 1));
    E.Sub.push_back(expr(Visible, Depth + 1));
    return E;
  }

  // Builds ((v0 * 31 + v1) * 31 + v2) * 31 + v3 for four vars. Each var has its own weight, so
  // swapped or stale values normally change the result.
  Expr hashOf(const std::vector<int> &Vars) {
    Expr H;
    H.K = Expr::Var;
    H.Id = Vars[0];
    for (size_t I = 1; I < Vars.size(); ++I) {
      Expr M;
      M.K = Expr::Bin;
      M.Op = '*';
      M.Sub.push_back(H);
      Expr K;
      K.K = Expr::Const;
      K.C = 31;
      M.Sub.push_back(K);
      Expr V;
      V.K = Expr::Var;
      V.Id = Vars[I];
      Expr A;
      A.K = Expr::Bin;
      A.Op = '+';
      A.Sub.push_back(M);
      A.Sub.push_back(V);
      H = A;
    }
    return H;
  }

  Seq seq(int Depth, std::vector<int> Visible, std::vector<int> Assignable,
          bool InLoop, bool IsBranch) {
    Seq S;
    int N = 1 + pick(4);
    for (int I = 0; I < N; ++I) {
      // Out of 20: 0 and 1 make a Let, 2 to 8 an Assign, 9 to 13 an If, 14 to 17 a While. 18 and
      // 19 make a Return at the end of a branch and otherwise nothing, so a sequence can come out
      // empty. At depth 3 everything from 2 up is an Assign, which ends the nesting.
      int Kind = pick(20);
      Stmt St;
      if (Kind < 9 || Depth >= 3) {
        if (Kind < 2) {
          St.K = Stmt::Let;
          St.Id = Next++;
          // Drawn before the new id joins Visible, so a Let cannot read itself.
          St.E = expr(Visible, 0);
          Visible.push_back(St.Id);
          Assignable.push_back(St.Id);
        } else {
          St.K = Stmt::Assign;
          St.Id = Assignable[pick(Assignable.size())];
          St.E = expr(Visible, 0);
        }
        S.push_back(St);
      } else if (Kind < 14) {
        St.K = Stmt::If;
        St.C = cond(Visible);
        St.Then = seq(Depth + 1, Visible, Assignable, InLoop, true);
        St.HasElse = pick(2);
        if (St.HasElse)
          St.Else = seq(Depth + 1, Visible, Assignable, InLoop, true);
        // Inside a loop the body goes on after the If, so one branch must
        // reach it.
        if (InLoop && St.HasElse && allReturn(St.Then) && allReturn(St.Else))
          St.Else.pop_back();
        S.push_back(St);
        if (allReturn(S))
          return S;
      } else if (Kind < 18) {
        // The counter's id is not added to this level's Visible, so statements after the loop do
        // not use it. In a nested loop this Let runs again on each outer pass and resets the
        // counter to 0.
        Stmt Counter;
        Counter.K = Stmt::Let;
        Counter.Id = Next++;
        Counter.E.K = Expr::Const;
        Counter.E.C = 0;
        S.push_back(Counter);
        St.K = Stmt::While;
        St.Id = Counter.Id;
        // Bounds are 0 to 3; 0 tests a loop whose body never runs.
        St.Bound = pick(4);
        St.C.Cmp = pick(2) ? '<' : 'g'; // c < bound, or bound > c
        std::vector<int> V = Visible;
        V.push_back(Counter.Id);
        // The body can read the counter through V but cannot assign it, as it is missing from
        // Assignable. With the increment added last, each pass that does not return moves the
        // counter up by one, so the loop ends after Bound passes.
        St.Then = seq(Depth + 1, V, Assignable, true, false);
        Stmt Inc;
        Inc.K = Stmt::Assign;
        Inc.Id = Counter.Id;
        Inc.E.K = Expr::Bin;
        Inc.E.Op = '+';
        Expr CV;
        CV.K = Expr::Var;
        CV.Id = Counter.Id;
        Inc.E.Sub.push_back(CV);
        Expr One;
        One.K = Expr::Const;
        One.C = 1;
        Inc.E.Sub.push_back(One);
        St.Then.push_back(Inc);
        S.push_back(St);
      } else if (IsBranch && I == N - 1) {
        St.K = Stmt::Return;
        St.E = expr(Visible, 0);
        S.push_back(St);
        return S;
      }
    }
    return S;
  }

  Cond cond(const std::vector<int> &Visible) {
    Cond C;
    C.A = expr(Visible, 1);
    C.B = expr(Visible, 1);
    C.Cmp = "<l>g=!"[pick(6)];
    return C;
  }
};

std::string show(const Expr &E) {
  switch (E.K) {
  case Expr::Const:
    return std::to_string(E.C);
  case Expr::Var:
    return "v" + std::to_string(E.Id);
  case Expr::Bin:
    break;
  }
  return "(" + show(E.Sub[0]) + " " + E.Op + " " + show(E.Sub[1]) + ")";
}

// Cmp is printed as its raw letter, so "while v5 g 3" means 3 > v5.
void show(const Seq &S, std::string &Out, int Indent) {
  std::string Pad(Indent * 2, ' ');
  for (const Stmt &St : S) {
    switch (St.K) {
    case Stmt::Let:
      Out += Pad + "let v" + std::to_string(St.Id) + " = " + show(St.E) + "\n";
      break;
    case Stmt::Assign:
      Out += Pad + "v" + std::to_string(St.Id) + " = " + show(St.E) + "\n";
      break;
    case Stmt::Return:
      Out += Pad + "return " + show(St.E) + "\n";
      break;
    case Stmt::If:
      Out += Pad + "if " + show(St.C.A) + " " + St.C.Cmp + " " + show(St.C.B) +
             "\n";
      show(St.Then, Out, Indent + 1);
      if (St.HasElse) {
        Out += Pad + "else\n";
        show(St.Else, Out, Indent + 1);
      }
      Out += Pad + "endif\n";
      break;
    case Stmt::While:
      Out += Pad + "while v" + std::to_string(St.Id) + " " + St.C.Cmp + " " +
             std::to_string(St.Bound) + "\n";
      show(St.Then, Out, Indent + 1);
      Out += Pad + "endwhile\n";
      break;
    }
  }
}

// The first function that does not verify, with its program.
std::string firstBadFunction(Module &M, const std::vector<Program> &Ps) {
  for (Function &F : M) {
    if (F.isDeclaration() || !F.getName().startswith("prog"))
      continue;
    std::string Text;
    raw_string_ostream OS(Text);
    if (verifyFunction(F, &OS)) {
      // The number after "prog" is the program's index in Ps, the same naming that ProgramWriter
      // relies on.
      unsigned Index = std::stoul(F.getName().drop_front(4).str());
      show(Ps[Index].Body, Text, 0);
      OS << F;
      return OS.str();
    }
  }
  // Reached when the fault is not inside a prog function, for example in an entry wrapper.
  return "";
}

//===----------------------------------------------------------------------===//
// The interpreter
//===----------------------------------------------------------------------===//

int32_t eval(const Expr &E, const std::vector<int32_t> &Env) {
  switch (E.K) {
  case Expr::Const:
    return E.C;
  case Expr::Var:
    return Env[E.Id];
  case Expr::Bin:
    break;
  }
  // Unsigned arithmetic wraps as LLVM's i32 operations do, while signed overflow would be
  // undefined in C++. For example, 70000 * 70000 = 4900000000 wraps to 605032704.
  uint32_t A = eval(E.Sub[0], Env), B = eval(E.Sub[1], Env);
  switch (E.Op) {
  case '+':
    return A + B;
  case '-':
    return A - B;
  case '*':
    return A * B;
  case '&':
    return A & B;
  case '|':
    return A | B;
  default:
    return A ^ B;
  }
}

bool compare(char Cmp, int32_t A, int32_t B) {
  switch (Cmp) {
  case '<':
    return A < B;
  case 'l':
    return A <= B;
  case '>':
    return A > B;
  case 'g':
    return A >= B;
  case '=':
    return A == B;
  default:
    return A != B;
  }
}

// Returns true once a Return has run, with its value in Ret, and the callers pass that straight up
// so nothing later executes. One flat Env serves all scopes because ids are unique.
bool run(const Seq &S, std::vector<int32_t> &Env, int32_t &Ret) {
  for (const Stmt &St : S) {
    switch (St.K) {
    case Stmt::Assign:
    case Stmt::Let:
      Env[St.Id] = eval(St.E, Env);
      break;
    case Stmt::Return:
      Ret = eval(St.E, Env);
      return true;
    case Stmt::If: {
      bool C = compare(St.C.Cmp, eval(St.C.A, Env), eval(St.C.B, Env));
      if (C ? run(St.Then, Env, Ret) : run(St.Else, Env, Ret))
        return true;
      break;
    }
    case Stmt::While:
      // Both forms are the same test here; they differ in which side the emitter puts the counter
      // on.
      while (St.C.Cmp == '<' ? Env[St.Id] < St.Bound : St.Bound > Env[St.Id])
        if (run(St.Then, Env, Ret))
          return true;
      break;
    }
  }
  return false;
}

//===----------------------------------------------------------------------===//
// The same program in the language
//===----------------------------------------------------------------------===//

const std::vector<Program> *Programs = nullptr;

// Slots maps ids to live vars. They are held by pointer so that each var's life can be ended at a
// chosen point.
struct Emitter {
  std::vector<std::unique_ptr<var>> Slots;

  Register expr(const Expr &E, bool Wide) {
    switch (E.K) {
    case Expr::Const:
      // A literal is sized by its value; alone it must be an int.
      return Wide ? As<Int>(Register(int(E.C))) : Register(int(E.C));
    case Expr::Var:
      return Register(*Slots[E.Id]);
    case Expr::Bin:
      break;
    }
    // A literal may stay at its own small size only if the other side contains a var. In v0 + 300
    // the literal is left bare; in 7 + 300 both sides are widened to int, or the sum would be
    // computed in a narrow type and differ from eval.
    bool LV = hasVar(E.Sub[0]), RV = hasVar(E.Sub[1]);
    Register A = expr(E.Sub[0], !RV), B = expr(E.Sub[1], !LV);
    switch (E.Op) {
    case '+':
      return A + B;
    case '-':
      return A - B;
    case '*':
      return A * B;
    case '&':
      return A & B;
    case '|':
      return A | B;
    default:
      return A ^ B;
    }
  }

  Register cond(const Cond &C) {
    bool LV = hasVar(C.A), RV = hasVar(C.B);
    Register A = expr(C.A, !RV), B = expr(C.B, !LV);
    switch (C.Cmp) {
    case '<':
      return A < B;
    case 'l':
      return A <= B;
    case '>':
      return A > B;
    case 'g':
      return A >= B;
    case '=':
      return A == B;
    default:
      return A != B;
    }
  }

  void seq(const Seq &S) {
    std::vector<int> Made;
    for (const Stmt &St : S) {
      switch (St.K) {
      case Stmt::Let:
        Slots[St.Id] = std::make_unique<var>(expr(St.E, true));
        Made.push_back(St.Id);
        break;
      // Assigns through the existing var instead of making a new one, so that a change in a branch
      // or loop body is seen after the join.
      case Stmt::Assign:
        *Slots[St.Id] = expr(St.E, true);
        break;
      case Stmt::Return:
        Inst::Return(expr(St.E, true));
        break;
      case Stmt::If:
        Inst::If(cond(St.C));
        seq(St.Then);
        if (St.HasElse) {
          Inst::Else();
          seq(St.Else);
        }
        Inst::EndIf();
        break;
      case Stmt::While: {
        Register C = Register(*Slots[St.Id]);
        Register Bound(int(St.Bound));
        Inst::While(St.C.Cmp == '<' ? C < Bound : Bound > C);
        seq(St.Then);
        Inst::EndWhile();
        break;
      }
      }
    }
    // Ends the vars of this sequence, newest first, before the caller writes Else, EndIf or
    // EndWhile. Left alive, they would outlast the branch that made them.
    for (auto It = Made.rbegin(); It != Made.rend(); ++It)
      Slots[*It].reset();
  }
};

void ProgramWriter(SmallVector<var, 16> &A) {
  StringRef Name =
      BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getName();
  // One writer serves all the programs and finds its own by name: "prog17" gives index 17.
  unsigned Index = std::stoul(Name.drop_front(4).str());
  const Program &P = (*Programs)[Index];
  Emitter E;
  E.Slots.resize(P.NumVars);
  for (int I = 0; I < 3; ++I)
    E.Slots[I] = std::make_unique<var>(A[I]);
  E.seq(P.Body);
  // Slots released by seq are already null and resetting them does nothing, so this ends the three
  // argument vars.
  for (int I = P.NumVars - 1; I >= 0; --I)
    E.Slots[I].reset();
}

TEST(ControlFlowProperty, RandomProgramsMatchTheInterpreter) {
  constexpr unsigned Batches = 8, PerBatch = 50;
  const int32_t Inputs[][3] = {
      {0, 0, 0}, {1, 2, 3}, {-5, 7, 100}, {123456, -98765, 42}};
  unsigned Checked = 0;
  for (unsigned Batch = 0; Batch < Batches; ++Batch) {
    std::vector<Program> Ps;
    Generator G(1000 + Batch);
    std::string Text;
    for (unsigned I = 0; I < PerBatch; ++I) {
      Ps.push_back(G.make());
      std::string N = std::to_string(I);
      Text += "declare i32 @prog" + N + "(i32, i32, i32)\n";
      Text += "define i32 @entry" + N +
              "(i32 %a, i32 %b, i32 %c) {\n"
              "  %r = call i32 @prog" +
              N +
              "(i32 %a, i32 %b, i32 %c)\n"
              "  ret i32 %r\n}\n";
    }
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, Text);
    ASSERT_TRUE(M);
    // ProgramWriter receives nothing but its arguments, so the programs reach it through this
    // global. It must be set before runWriter, and Ps must stay unchanged until the run is over.
    Programs = &Ps;
    irwtest::OneRow T(ProgramWriter, "prog");
    irwtest::runWriter(*M, {&T.Table});
    Programs = nullptr;
    std::string Report = vxtest::verify(*M);
    ASSERT_EQ(Report, "") << "batch " << Batch << "\n"
                          << firstBadFunction(*M, Ps);

    vxbench::ExecutionBench Bench(*M);
    ASSERT_TRUE(Bench.ok()) << Bench.error();
    for (unsigned I = 0; I < PerBatch; ++I)
      for (const auto &In : Inputs) {
        std::vector<int32_t> Env(Ps[I].NumVars, 0);
        Env[0] = In[0];
        Env[1] = In[1];
        Env[2] = In[2];
        int32_t Expected = 0;
        // Fails if a generated program can fall off its end, which would leave Expected
        // meaningless.
        ASSERT_TRUE(run(Ps[I].Body, Env, Expected));
        int32_t Got = Bench.call<int32_t(int32_t, int32_t, int32_t)>(
            "entry" + std::to_string(I), In[0], In[1], In[2]);
        std::string Shown;
        if (Got != Expected)
          show(Ps[I].Body, Shown, 0);
        EXPECT_EQ(Got, Expected)
            << Shown << "batch " << Batch << " program " << I << " inputs "
            << In[0] << "," << In[1] << "," << In[2];
        ++Checked;
      }
  }
  // 8 * 50 * 4 = 1600. The 4 is the number of rows in Inputs and must change with them.
  EXPECT_EQ(Checked, Batches * PerBatch * 4);
}

} // namespace
