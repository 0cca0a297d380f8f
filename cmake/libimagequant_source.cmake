# libimagequant compiled from Debian's source package (unpacked by
# `scripts/install-deps.sh libimagequant-source DIR`), for the web build, where
# no libimagequant of the system can be linked. KELPO_LIBIMAGEQUANT_SOURCE is the
# unpacked libimagequant-<version> directory. The files and flags are those of its
# own configure and Makefile, without SSE and OpenMP, which WebAssembly lacks.
if(NOT KELPO_LIBIMAGEQUANT_SOURCE OR NOT EXISTS ${KELPO_LIBIMAGEQUANT_SOURCE}/libimagequant.h)
  message(FATAL_ERROR "KELPO_LIBIMAGEQUANT_SOURCE must name libimagequant's unpacked source package")
endif()
set(liq_dir ${KELPO_LIBIMAGEQUANT_SOURCE})
add_library(imagequant_source STATIC ${liq_dir}/libimagequant.c ${liq_dir}/blur.c
  ${liq_dir}/mediancut.c ${liq_dir}/mempool.c ${liq_dir}/nearest.c ${liq_dir}/pam.c
  ${liq_dir}/kmeans.c)
target_include_directories(imagequant_source PUBLIC ${liq_dir})
set_target_properties(imagequant_source PROPERTIES C_STANDARD 99)
target_compile_definitions(imagequant_source PRIVATE NDEBUG)
target_compile_options(imagequant_source PRIVATE -O3 -fno-math-errno -funroll-loops
  -fomit-frame-pointer -w)
