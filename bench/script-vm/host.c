#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>
#include <stdio.h>
#include <time.h>
/* The game-object scene's script (bench/scene) on its own: the same loop over N objects, with C
   functions in place of the setters that only read their arguments. Built twice by ./run, once
   on Lua 5.1's C interpreter (the engine's) and once on LuaJIT (LÖVE's), it shows what the
   interpreter alone costs a frame. */
static float sink; /* keeps the reads from being optimised away */
static int set2(lua_State* L) { if (lua_gettop(L) == 3 && lua_touserdata(L, 1)) sink += (float)lua_tonumber(L, 2) + (float)lua_tonumber(L, 3); return 0; }
static int set1(lua_State* L) { if (lua_gettop(L) == 2 && lua_touserdata(L, 1)) sink += (float)lua_tonumber(L, 2); return 0; }
static int newobj(lua_State* L) { lua_newuserdata(L, 16); return 1; }
int main(void) {
    lua_State* L = luaL_newstate(); luaL_openlibs(L);
    lua_register(L, "setXY", set2); lua_register(L, "setAngle", set1); lua_register(L, "newobj", newobj);
    const char* s =
      "local count, width, height = tonumber(os.getenv('N')) or 50000, 1024, 768\n"
      "local seed = 12345\n"
      "local function NextUnit() seed = (seed * 1664525 + 1013904223) % 4294967296 return math.floor(seed / 256) / 16777216 end\n"
      "local movers = {}\n"
      "for i = 1, count do local m = {x = NextUnit() * width, y = NextUnit() * height, vx = NextUnit() * 4 - 2, vy = NextUnit() * 4 - 2, angle = NextUnit() * 6.283} m.object = newobj() movers[i] = m end\n"
      "local setXY, setAngle = setXY, setAngle\n"
      "function Frame()\n"
      "  for i = 1, count do\n"
      "    local m = movers[i]\n"
      "    local x, y = m.x + m.vx, m.y + m.vy\n"
      "    if x < 0 then x = x + width elseif x >= width then x = x - width end\n"
      "    if y < 0 then y = y + height elseif y >= height then y = y - height end\n"
      "    m.x, m.y, m.angle = x, y, m.angle + 0.01\n"
      "    local object = m.object\n"
      "    setXY(object, x, y)\n"
      "    setAngle(object, m.angle)\n"
      "  end\n"
      "end\n";
    if (luaL_dostring(L, s)) { fprintf(stderr, "%s\n", lua_tostring(L, -1)); return 1; }
    for (int f = 0; f < 10; ++f) { lua_getglobal(L, "Frame"); lua_call(L, 0, 0); }
    clock_t start = clock();
    const int frames = 200;
    for (int f = 0; f < frames; ++f) { lua_getglobal(L, "Frame"); lua_call(L, 0, 0); }
    printf("%.2f ms a frame\n", (clock() - start) * 1000.0 / CLOCKS_PER_SEC / frames);
    return sink < 0.0f; /* never: every value read is positive */
}
