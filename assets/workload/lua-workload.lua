-- The Lua workload: reads a list of processors (JSON text) and renders it
-- through the chart template, every call from the texts alone.
-- Uses json_decode and render_template of lua-library.lua.

local floor = math.floor

local function group_digits(n)
  local text = string.format("%d", n)
  local groups = {}
  local head = #text % 3
  if head > 0 then groups[1] = string.sub(text, 1, head) end
  for i = head + 1, #text, 3 do groups[#groups + 1] = string.sub(text, i, i + 2) end
  return table.concat(groups, ",")
end

local function frequency_text(mhz)
  if mhz >= 1000 then return string.format("%.2f GHz", mhz / 1000) end
  return string.format("%d MHz", mhz)
end

local function cache_text(kib)
  if kib >= 1024 and kib % 1024 == 0 then return string.format("%d MB", kib / 1024) end
  return string.format("%d KB", kib)
end

-- Orders by multi-core score, then single-core score, then name and place in
-- the list, so the order never depends on how the sort goes about it.
local function better(a, b)
  if a.multi ~= b.multi then return a.multi > b.multi end
  if a.single ~= b.single then return a.single > b.single end
  if a.name ~= b.name then return a.name < b.name end
  return a.index < b.index
end

function lua_workload(json_text, template_text)
  local document = json_decode(json_text)
  local list = document.processors or {}
  local rows = {}
  local best_single, best_multi, total_cores = 1, 1, 0
  for i = 1, #list do
    local p = list[i]
    rows[i] = {
      index = i,
      name = p.name,
      vendor = p.vendor,
      cores = p.cores,
      threads = p.threads,
      single = p.single,
      multi = p.multi,
      features = p.features,
      frequency = frequency_text(p.base_mhz),
      boost = p.boost_mhz and frequency_text(p.boost_mhz) or nil,
      cache = cache_text(p.cache_kb),
      reference = p.name == document.reference,
    }
    if p.single > best_single then best_single = p.single end
    if p.multi > best_multi then best_multi = p.multi end
    total_cores = total_cores + p.cores
  end
  table.sort(rows, better)
  local reference_multi
  for i = 1, #rows do
    if rows[i].reference then reference_multi = rows[i].multi end
  end
  for i = 1, #rows do
    local row = rows[i]
    row.rank = i
    row.single_width = floor(row.single * 100 / best_single)
    row.multi_width = floor(row.multi * 100 / best_multi)
    row.single_text = group_digits(row.single)
    row.multi_text = group_digits(row.multi)
    row.per_core = string.format("%.1f", row.multi / row.cores)
    if reference_multi then
      row.relative = string.format("%+.1f%%", (row.multi - reference_multi) * 100 / reference_multi)
    end
    row.odd = i % 2 == 1
  end
  return render_template(template_text, {
    title = document.title,
    unit = document.unit,
    reference = document.reference,
    count = #rows,
    average_cores = string.format("%.2f", #rows > 0 and total_cores / #rows or 0),
    processors = rows,
  })
end
