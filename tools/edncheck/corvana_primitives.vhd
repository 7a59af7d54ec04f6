-- Simulation models of the six Corvana primitive cells, for the structural models that
-- edncheck --vhdl writes. Analyse this file into a library named corvana, for example
--   ghdl -a --work=corvana corvana_primitives.vhd
library ieee;
use ieee.std_logic_1164.all;

entity LUT4 is
    generic (INIT : bit_vector(15 downto 0) := X"0000");
    port (I0, I1, I2, I3 : in std_logic;
          O : out std_logic);
end entity LUT4;

architecture model of LUT4 is
begin
    -- O is bit a of INIT, a = I0 + 2 I1 + 4 I2 + 8 I3.
    process (I0, I1, I2, I3)
        variable address : natural range 0 to 15;
    begin
        if is_x(I0) or is_x(I1) or is_x(I2) or is_x(I3) then
            O <= 'X';
        else
            address := 0;
            if to_x01(I0) = '1' then address := address + 1; end if;
            if to_x01(I1) = '1' then address := address + 2; end if;
            if to_x01(I2) = '1' then address := address + 4; end if;
            if to_x01(I3) = '1' then address := address + 8; end if;
            O <= to_stdulogic(INIT(address));
        end if;
    end process;
end architecture model;

library ieee;
use ieee.std_logic_1164.all;

entity CARRY_MUX is
    port (S, DI, CI : in std_logic;
          O : out std_logic);
end entity CARRY_MUX;

architecture model of CARRY_MUX is
begin
    O <= CI when to_x01(S) = '1' else
         DI when to_x01(S) = '0' else
         CI when to_x01(CI) = to_x01(DI) else
         'X';
end architecture model;

library ieee;
use ieee.std_logic_1164.all;

entity CARRY_XOR is
    port (LI, CI : in std_logic;
          O : out std_logic);
end entity CARRY_XOR;

architecture model of CARRY_XOR is
begin
    O <= LI xor CI;
end architecture model;

library ieee;
use ieee.std_logic_1164.all;

entity DFF is
    port (D, C : in std_logic;
          Q : out std_logic);
end entity DFF;

architecture model of DFF is
    signal state : std_logic := '0';  -- 0 at power-up
begin
    process (C)
    begin
        if rising_edge(C) then
            state <= D;
        end if;
    end process;
    Q <= state;
end architecture model;

library ieee;
use ieee.std_logic_1164.all;

entity GND is
    port (G : out std_logic);
end entity GND;

architecture model of GND is
begin
    G <= '0';
end architecture model;

library ieee;
use ieee.std_logic_1164.all;

entity VCC is
    port (P : out std_logic);
end entity VCC;

architecture model of VCC is
begin
    P <= '1';
end architecture model;
