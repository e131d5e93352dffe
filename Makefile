# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
DEMO_DIR ?= $(HOME)/.local/share/ulmaro/demo
# The alias file is left to the program and scripts/prepare-demo, which both
# take DBENGINE_CONFIG, else $XDG_CONFIG_HOME/dbengine/aliases.ini.

.PHONY: all deps configure build run test clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD_DIR)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/prepare-demo "$(BUILD_DIR)" "$(DEMO_DIR)"
	$(BUILD_DIR)/workspace/ulmaro

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
