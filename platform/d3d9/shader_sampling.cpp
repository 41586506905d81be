/*
 * For each sampler s0..s7 of a pixel shader's GLSL, finds the texture coordinate set vTex0..vTex7
 * it is sampled with. KeptLines strips comments and follows a small preprocessor of object-like
 * integer macros and #if, #ifdef, #ifndef, #elif, #else and #endif, yielding the lines that would
 * compile. The kept lines are then tokenised into one stream and searched for the exact form
 * texture(sN, vTexM.xy). A sampler read only that way, always with one set, gets that set; one
 * never named stays kSamplerUnused; any other use, mixed sets, or code the preprocessor gives up
 * on yields kSampledOtherwise.
 */
#include "platform/d3d9/shader_sampling.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// Comments become spaces; line breaks stay, so lines keep their numbers.
std::string StripComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A line comment is skipped up to its line break; the break is written here, and the loop's
    // ++i then steps past it in the input. A comment that ends the text adds no break.
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      if (i < text.size()) out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      // A block comment turns its opening pair and every character but line breaks into spaces,
      // and its closing pair into one space, so tokens on either side stay apart. i = end + 1 plus
      // the loop's ++i lands just past the closing pair; an unclosed comment runs to the end.
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) end = text.size();
      for (size_t j = i; j < end; ++j) out += text[j] == '\n' ? '\n' : ' ';
      out += ' ';
      i = end + 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Identifiers and numbers are read whole, a number taking digits, letters and dots together, so
// 1.0 or 0x1F is one token; the listed pairs are two-character tokens, any other character is one
// token, and whitespace only separates.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_') {
      size_t j = i;
      while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_')) ++j;
      tokens.push_back(line.substr(i, j - i));
      i = j;
    } else if (std::isdigit(c)) {
      size_t j = i;
      while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '.')) ++j;
      tokens.push_back(line.substr(i, j - i));
      i = j;
    } else {
      static const char* const kPairs[] = {"||", "&&", "==", "!=", "<=", ">=", "##"};
      bool pair = false;
      for (const char* p : kPairs) {
        if (line.compare(i, 2, p) == 0) {
          tokens.emplace_back(p);
          i += 2;
          pair = true;
          break;
        }
      }
      if (!pair) tokens.emplace_back(1, line[i++]);
    }
  }
  return tokens;
}

bool IsInteger(const std::string& token) {
  if (token.empty()) return false;
  for (char c : token) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  // Fewer than ten digits keeps the value under a billion, so it fits the int a #define stores;
  // hex, suffixes and dots never count as integers.
  return token.size() < 10;
}

// An #if expression over integer macros: defined(), !, comparisons, && and
// ||, parentheses. Anything else ends the reading.
class Condition {
 public:
  Condition(const std::vector<std::string>& tokens, size_t start, const std::map<std::string, int>& macros)
      : tokens_(tokens), at_(start), macros_(macros) {}

  // Or calls And, And calls Compare, Compare calls Unary, so || binds loosest and ! and
  // parentheses bind tightest. Every token must be used: trailing tokens, or the second < of a < b
  // < c, make the expression unreadable.
  std::optional<long> Evaluate() {
    std::optional<long> value = Or();
    if (!value || at_ != tokens_.size()) return std::nullopt;
    return value;
  }

 private:
  bool Take(const char* token) {
    if (at_ < tokens_.size() && tokens_[at_] == token) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<long> Or() {
    std::optional<long> left = And();
    while (left && Take("||")) {
      std::optional<long> right = And();
      if (!right) return std::nullopt;
      left = (*left != 0 || *right != 0) ? 1 : 0;
    }
    return left;
  }
  std::optional<long> And() {
    std::optional<long> left = Compare();
    while (left && Take("&&")) {
      std::optional<long> right = Compare();
      if (!right) return std::nullopt;
      left = (*left != 0 && *right != 0) ? 1 : 0;
    }
    return left;
  }
  std::optional<long> Compare() {
    std::optional<long> left = Unary();
    // At most one comparison is read; its bool result becomes 1 or 0.
    if (!left || at_ >= tokens_.size()) return left;
    const std::string op = tokens_[at_];
    if (op != "==" && op != "!=" && op != "<" && op != ">" && op != "<=" && op != ">=") return left;
    ++at_;
    std::optional<long> right = Unary();
    if (!right) return std::nullopt;
    if (op == "==") return *left == *right;
    if (op == "!=") return *left != *right;
    if (op == "<") return *left < *right;
    if (op == ">") return *left > *right;
    if (op == "<=") return *left <= *right;
    return *left >= *right;
  }
  std::optional<long> Unary() {
    if (Take("!")) {
      std::optional<long> value = Unary();
      if (!value) return std::nullopt;
      return *value == 0 ? 1 : 0;
    }
    if (Take("(")) {
      std::optional<long> value = Or();
      if (!value || !Take(")")) return std::nullopt;
      return value;
    }
    // A missing operand, a minus sign or a number that is not a plain integer cannot be read and
    // ends the evaluation.
    if (at_ >= tokens_.size()) return std::nullopt;
    const std::string token = tokens_[at_++];
    // Both defined X and defined(X) read one name; a macro defined with no value still counts.
    if (token == "defined") {
      bool parenthesised = Take("(");
      if (at_ >= tokens_.size()) return std::nullopt;
      long value = macros_.count(tokens_[at_++]) != 0 ? 1 : 0;
      if (parenthesised && !Take(")")) return std::nullopt;
      return value;
    }
    if (IsInteger(token)) return std::strtol(token.c_str(), nullptr, 10);
    // An identifier that names no macro reads as 0, as in the C preprocessor.
    if (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_') {
      auto found = macros_.find(token);
      return found == macros_.end() ? 0 : found->second;
    }
    return std::nullopt;
  }

  const std::vector<std::string>& tokens_;
  size_t at_;
  const std::map<std::string, int>& macros_;
};

// Names a macro may not take: the reading matches them as written.
bool IsMatchedName(const std::string& name) {
  // These are the words the sampling pattern matches; a macro standing for one would make the
  // token search, which reads the text as written, miss or invent a texture(sN, vTexM.xy) call.
  if (name == "texture" || name == "xy") return true;
  if (name.size() == 2 && name[0] == 's' && name[1] >= '0' && name[1] <= '7') return true;
  return name.size() == 5 && name.compare(0, 4, "vTex") == 0 && name[4] >= '0' && name[4] <= '7';
}

// One entry per open #if. Because outerActive records whether the enclosing region was kept, an
// #else inside a dropped region stays dropped.
struct Branch {
  bool active;      // this branch's lines are kept
  bool taken;       // some branch of this #if has been kept
  bool outerActive;
};

// The lines the preprocessor keeps, or nothing when the code cannot be
// followed.
std::optional<std::vector<std::string>> KeptLines(const std::string& glsl) {
  std::map<std::string, int> macros;
  std::vector<Branch> branches;
  std::vector<std::string> kept;
  std::istringstream in(StripComments(glsl));
  std::string line;
  while (std::getline(in, line)) {
    // A trailing backslash would join the next line, which this reading does not do, so the whole
    // code is given up.
    if (!line.empty() && line.back() == '\\') return std::nullopt;
    size_t first = line.find_first_not_of(" \t\r");
    const bool active = branches.empty() || branches.back().active;
    if (first == std::string::npos || line[first] != '#') {
      if (active) kept.push_back(line);
      continue;
    }
    std::vector<std::string> tokens = Tokens(line.substr(first + 1));
    if (tokens.empty()) continue;
    const std::string& directive = tokens[0];
    if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
      bool value = false;
      // Inside a dropped region the condition is not evaluated, so an unreadable #if there cannot
      // fail the reading. Its branch is still pushed so that its #endif pairs up.
      if (active) {
        if (directive == "if") {
          std::optional<long> result = Condition(tokens, 1, macros).Evaluate();
          if (!result) return std::nullopt;
          value = *result != 0;
        } else {
          if (tokens.size() != 2) return std::nullopt;
          // #ifdef X with X defined gives true == true, and #ifndef X with X undefined gives false
          // == false; both keep the branch.
          value = (macros.count(tokens[1]) != 0) == (directive == "ifdef");
        }
      }
      branches.push_back({active && value, active && value, active});
    } else if (directive == "elif" || directive == "else") {
      if (branches.empty()) return std::nullopt;
      Branch& branch = branches.back();
      bool value = false;
      // Only the first true branch of an #if is kept: once taken is set, later #elif and #else
      // lines stay inactive and are not evaluated.
      if (branch.outerActive && !branch.taken) {
        if (directive == "elif") {
          std::optional<long> result = Condition(tokens, 1, macros).Evaluate();
          if (!result) return std::nullopt;
          value = *result != 0;
        } else {
          value = true;
        }
      }
      branch.active = value;
      branch.taken = branch.taken || value;
    } else if (directive == "endif") {
      if (branches.empty()) return std::nullopt;
      branches.pop_back();
    } else if (!active) {
      continue;
    } else if (directive == "define") {
      // Object-like macros with an integer value (or none) only: a "("
      // straight after the name makes a function-like one.
      if (tokens.size() < 2 || IsMatchedName(tokens[1])) return std::nullopt;
      // The name is looked up in the raw line because tokens drop spacing; a ( right after it
      // means a function-like macro, which is refused.
      size_t name = line.find(tokens[1], first);
      size_t after = name + tokens[1].size();
      if (after < line.size() && line[after] == '(') return std::nullopt;
      // #define X alone stores 0, so #ifdef X is true while #if X is false.
      if (tokens.size() == 2) {
        macros[tokens[1]] = 0;
      } else if (tokens.size() == 3 && IsInteger(tokens[2])) {
        macros[tokens[1]] = static_cast<int>(std::strtol(tokens[2].c_str(), nullptr, 10));
      } else {
        return std::nullopt;
      }
    } else if (directive == "undef") {
      if (tokens.size() != 2) return std::nullopt;
      macros.erase(tokens[1]);
    } else if (directive != "version" && directive != "extension" && directive != "pragma" && directive != "line") {
      return std::nullopt;
    }
  }
  // An #if still open at the end makes the code unfollowable.
  if (!branches.empty()) return std::nullopt;
  return kept;
}

}  // namespace

std::array<int, 8> D3d9PixelShaderSampling(const std::string& glsl) {
  std::array<int, 8> sets;
  sets.fill(kSamplerUnused);
  std::optional<std::vector<std::string>> lines = KeptLines(glsl);
  // When the code cannot be followed, every sampler is marked as sampled otherwise rather than
  // guessed.
  if (!lines) {
    sets.fill(kSampledOtherwise);
    return sets;
  }
  // A call may run over several lines: read the kept code as one stream.
  std::vector<std::string> tokens;
  for (const std::string& line : *lines) {
    std::vector<std::string> more = Tokens(line);
    tokens.insert(tokens.end(), more.begin(), more.end());
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    // Only a whole identifier s0 to s7 counts; Tokens keeps identifiers whole, so s10 or tex_s0
    // never match.
    if (token.size() != 2 || token[0] != 's' || token[1] < '0' || token[1] > '7') continue;
    const int sampler = token[1] - '0';
    int set = kSampledOtherwise;
    // Only the exact run texture ( sN , vTexM . xy ) gives set M. The check on tokens[i - 3]
    // rejects a texture preceded by a dot, and any other swizzle, coordinate expression or
    // function leaves kSampledOtherwise.
    if (i >= 2 && i + 5 < tokens.size() && tokens[i - 2] == "texture" && tokens[i - 1] == "(" &&
        (i < 3 || tokens[i - 3] != ".") && tokens[i + 1] == "," && tokens[i + 2].size() == 5 &&
        tokens[i + 2].compare(0, 4, "vTex") == 0 && tokens[i + 2][4] >= '0' && tokens[i + 2][4] <= '7' &&
        tokens[i + 3] == "." && tokens[i + 4] == "xy" && tokens[i + 5] == ")") {
      set = tokens[i + 2][4] - '0';
    }
    // The first use of a sampler sets its entry, and a later use with a different set turns it
    // into kSampledOtherwise, which every further use keeps. With texture(s1, vTex0.xy) and then
    // texture(s1, vTex2.xy), s1 becomes kSampledOtherwise.
    int& known = sets[static_cast<size_t>(sampler)];
    if (known == kSamplerUnused) {
      known = set;
    } else if (known != set) {
      known = kSampledOtherwise;
    }
  }
  return sets;
}
