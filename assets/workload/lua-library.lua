-- A small JSON reader and a logic-less template renderer, in plain Lua 5.2.
-- Both work from scratch on every call: nothing is cached between calls.

json_null = setmetatable({}, {__tostring = function() return "null" end})

local byte, sub, find, char = string.byte, string.sub, string.find, string.char
local concat, floor = table.concat, math.floor

local function json_error(text, pos, what)
  error(string.format("JSON: %s at byte %d", what, pos), 0)
end

local function skip_space(text, pos)
  local _, last = find(text, "^[ \t\r\n]*", pos)
  return last + 1
end

local function utf8_char(code)
  if code < 0x80 then
    return char(code)
  elseif code < 0x800 then
    return char(0xC0 + floor(code / 0x40), 0x80 + code % 0x40)
  elseif code < 0x10000 then
    return char(0xE0 + floor(code / 0x1000), 0x80 + floor(code / 0x40) % 0x40, 0x80 + code % 0x40)
  end
  return char(0xF0 + floor(code / 0x40000), 0x80 + floor(code / 0x1000) % 0x40,
              0x80 + floor(code / 0x40) % 0x40, 0x80 + code % 0x40)
end

local escapes = {
  [34] = '"', [92] = "\\", [47] = "/", [98] = "\b", [102] = "\f", [110] = "\n", [114] = "\r",
  [116] = "\t",
}

local read_value

local function read_string(text, pos)
  -- pos is just after the opening quote.
  local parts, n = {}, 0
  while true do
    local stop = find(text, '["\\]', pos)
    if not stop then json_error(text, pos, "unterminated string") end
    if stop > pos then
      n = n + 1
      parts[n] = sub(text, pos, stop - 1)
    end
    if byte(text, stop) == 34 then
      return concat(parts), stop + 1
    end
    local kind = byte(text, stop + 1)
    if kind == 117 then -- \uXXXX, with surrogate pairs
      local hex = sub(text, stop + 2, stop + 5)
      if not find(hex, "^%x%x%x%x$") then json_error(text, stop, "bad \\u escape") end
      local code = tonumber(hex, 16)
      pos = stop + 6
      if code >= 0xD800 and code < 0xDC00 and sub(text, pos, pos + 1) == "\\u" then
        local low = tonumber(sub(text, pos + 2, pos + 5), 16)
        if low and low >= 0xDC00 and low < 0xE000 then
          code = 0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00)
          pos = pos + 6
        end
      end
      n = n + 1
      parts[n] = utf8_char(code)
    else
      local plain = escapes[kind]
      if not plain then json_error(text, stop, "bad escape") end
      n = n + 1
      parts[n] = plain
      pos = stop + 2
    end
  end
end

local function read_number(text, pos)
  local first, last = find(text, "^-?%d+%.?%d*[eE]?[-+]?%d*", pos)
  if not first then json_error(text, pos, "bad number") end
  local value = tonumber(sub(text, first, last))
  if not value then json_error(text, pos, "bad number") end
  return value, last + 1
end

local function read_array(text, pos)
  local array, n = {}, 0
  pos = skip_space(text, pos)
  if byte(text, pos) == 93 then return array, pos + 1 end
  while true do
    local value
    value, pos = read_value(text, pos)
    n = n + 1
    array[n] = value
    pos = skip_space(text, pos)
    local c = byte(text, pos)
    if c == 93 then return array, pos + 1 end
    if c ~= 44 then json_error(text, pos, "expected ',' or ']'") end
    pos = pos + 1
  end
end

local function read_object(text, pos)
  local object = {}
  pos = skip_space(text, pos)
  if byte(text, pos) == 125 then return object, pos + 1 end
  while true do
    pos = skip_space(text, pos)
    if byte(text, pos) ~= 34 then json_error(text, pos, "expected a key") end
    local key
    key, pos = read_string(text, pos + 1)
    pos = skip_space(text, pos)
    if byte(text, pos) ~= 58 then json_error(text, pos, "expected ':'") end
    object[key], pos = read_value(text, pos + 1)
    pos = skip_space(text, pos)
    local c = byte(text, pos)
    if c == 125 then return object, pos + 1 end
    if c ~= 44 then json_error(text, pos, "expected ',' or '}'") end
    pos = pos + 1
  end
end

read_value = function(text, pos)
  pos = skip_space(text, pos)
  local c = byte(text, pos)
  if c == 123 then return read_object(text, pos + 1) end
  if c == 91 then return read_array(text, pos + 1) end
  if c == 34 then return read_string(text, pos + 1) end
  if c == 45 or (c and c >= 48 and c <= 57) then return read_number(text, pos) end
  if sub(text, pos, pos + 3) == "true" then return true, pos + 4 end
  if sub(text, pos, pos + 4) == "false" then return false, pos + 5 end
  if sub(text, pos, pos + 3) == "null" then return json_null, pos + 4 end
  json_error(text, pos, "unexpected character")
end

-- The value of a JSON text; null reads as json_null. Raises an error naming
-- the byte where the text stops being JSON.
function json_decode(text)
  local value, pos = read_value(text, 1)
  pos = skip_space(text, pos)
  if pos <= #text then json_error(text, pos, "trailing characters") end
  return value
end

-- Templates: {{name}} (HTML-escaped), {{{name}}} and {{&name}} (as is),
-- {{#name}}...{{/name}} (once per list item, once for any other true value),
-- {{^name}}...{{/name}} (when the value is false, empty or missing),
-- {{!comment}}; "." is the current item, "a.b" looks into tables.

local html_escapes = {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;",
                      ["'"] = "&#39;"}

local function escape_html(s)
  return (string.gsub(s, "[&<>\"']", html_escapes))
end

local function falsy(value)
  return value == nil or value == false or value == json_null or
         (type(value) == "table" and value[1] == nil and next(value) == nil)
end

-- Parses the template into a tree of nodes: strings, and tables
-- {kind = "name"|"raw"|"section"|"inverted", name = ..., children = {...}}.
local function parse_template(template)
  local root = {children = {}}
  local stack = {root}
  local pos = 1
  while true do
    local open = find(template, "{{", pos, true)
    local node = stack[#stack]
    if not open then
      if pos <= #template then node.children[#node.children + 1] = sub(template, pos) end
      break
    end
    if open > pos then node.children[#node.children + 1] = sub(template, pos, open - 1) end
    local triple = sub(template, open + 2, open + 2) == "{"
    local close_text = triple and "}}}" or "}}"
    local close = find(template, close_text, open + 2, true)
    if not close then error("template: unclosed tag at byte " .. open, 0) end
    local tag = sub(template, open + (triple and 3 or 2), close - 1)
    pos = close + #close_text
    local sigil = sub(tag, 1, 1)
    local name = string.match(tag, "^[#^/&!]?%s*(.-)%s*$")
    if triple then
      node.children[#node.children + 1] = {kind = "raw", name = string.match(tag, "^%s*(.-)%s*$")}
    elseif sigil == "!" then
      -- a comment
    elseif sigil == "#" or sigil == "^" then
      local section = {kind = sigil == "#" and "section" or "inverted", name = name, children = {}}
      node.children[#node.children + 1] = section
      stack[#stack + 1] = section
    elseif sigil == "/" then
      if #stack == 1 or node.name ~= name then
        error("template: unexpected {{/" .. name .. "}} at byte " .. open, 0)
      end
      stack[#stack] = nil
    elseif sigil == "&" then
      node.children[#node.children + 1] = {kind = "raw", name = name}
    else
      node.children[#node.children + 1] = {kind = "name", name = name}
    end
  end
  if #stack > 1 then error("template: unclosed section " .. stack[#stack].name, 0) end
  return root.children
end

-- The value of a name in the context stack, innermost first.
local function lookup(contexts, name)
  if name == "." then return contexts[#contexts] end
  local first = string.match(name, "^[^.]+")
  local value
  for i = #contexts, 1, -1 do
    local context = contexts[i]
    if type(context) == "table" and context[first] ~= nil then
      value = context[first]
      break
    end
  end
  for part in string.gmatch(sub(name, #first + 2), "[^.]+") do
    if type(value) ~= "table" then return nil end
    value = value[part]
  end
  return value
end

local function to_text(value)
  if value == nil or value == json_null then return "" end
  if type(value) == "number" and value == floor(value) and value > -1e15 and value < 1e15 then
    return string.format("%d", value)
  end
  return tostring(value)
end

local render_nodes

local function render_section(node, contexts, out)
  local value = lookup(contexts, node.name)
  if node.kind == "inverted" then
    if falsy(value) then render_nodes(node.children, contexts, out) end
    return
  end
  if falsy(value) then return end
  if type(value) == "table" and value[1] ~= nil then
    for i = 1, #value do
      contexts[#contexts + 1] = value[i]
      render_nodes(node.children, contexts, out)
      contexts[#contexts] = nil
    end
  else
    contexts[#contexts + 1] = value
    render_nodes(node.children, contexts, out)
    contexts[#contexts] = nil
  end
end

render_nodes = function(nodes, contexts, out)
  for i = 1, #nodes do
    local node = nodes[i]
    if type(node) == "string" then
      out[#out + 1] = node
    elseif node.kind == "name" then
      out[#out + 1] = escape_html(to_text(lookup(contexts, node.name)))
    elseif node.kind == "raw" then
      out[#out + 1] = to_text(lookup(contexts, node.name))
    else
      render_section(node, contexts, out)
    end
  end
end

-- The template rendered with view as the outermost context.
function render_template(template, view)
  local out = {}
  render_nodes(parse_template(template), {view}, out)
  return concat(out)
end
