# The front door. Every target installs the Debian packages that are missing
# first (scripts/install-deps.sh), then:
#   make / make build   configure and build everything (program, stand-in monitor, tests)
#   make run            build only the program and the stand-in monitor, quietly, and start it
#   make test           build everything and run every test
#   make check-sanitize the suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   make format         lay out the C++ sources with .clang-format
#   make check-format   fail if a C++ source is not laid out that way
#   make screenshots    remake docs/screenshots
#   make clean          remove the build directories
# WERROR=1 makes every compiler warning an error (CI builds that way).

.PHONY: all deps configure build program run test check-sanitize format check-format screenshots clean

WERROR ?=
CMAKE_OPTIONS = -DKORVELIN_WERROR=$(if $(WERROR),ON,OFF)
SOURCES = git ls-files '*.cpp' '*.h'

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake --preset default $(CMAKE_OPTIONS) >/dev/null

build: configure
	@cmake --build --preset default

# Only what the program needs; its output is shown only when it fails.
program: configure
	@cmake --build --preset default --target korvelin tgwatch >build/program-build.log 2>&1 \
	    || { cat build/program-build.log; exit 1; }

run: program
	@./scripts/run.sh

test: build
	@ctest --preset default

check-sanitize: deps
	@cmake --preset sanitize $(CMAKE_OPTIONS) >/dev/null
	@cmake --build --preset sanitize
	@ctest --preset sanitize

format: deps
	@$(SOURCES) | xargs clang-format -i

check-format: deps
	@$(SOURCES) | xargs clang-format --dry-run --Werror

screenshots: build
	@./scripts/screenshots.sh

clean:
	@rm -rf build build-bench build-sanitize build-fuzz
