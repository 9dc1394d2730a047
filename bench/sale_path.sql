/* The sale-path benchmark's own database: a product table shaped like a shop's, one
   million rows, made once and kept (see SalePathBench.cpp). The indexes are made after the
   rows: building them once is faster than keeping them up to date row by row. */

CREATE TABLE BENCH_PRODUTOS (
  CODIGO        INTEGER NOT NULL,
  CODIGO_BARRAS VARCHAR(14),
  REFERENCIA    VARCHAR(20),
  DESCRICAO     VARCHAR(80),
  UNIDADE       VARCHAR(6),
  PRECO         NUMERIC(15,2),
  ESTOQUE       NUMERIC(15,3),
  GRUPO         INTEGER,
  MARCA         VARCHAR(30),
  NCM           VARCHAR(8),
  ATIVO         CHAR(1) DEFAULT 'S',
  ATUALIZADO    TIMESTAMP,
  CONSTRAINT PK_BENCH_PRODUTOS PRIMARY KEY (CODIGO)
);

/* Descriptions: one of 25 product words, one of 8 variants, and the code, so that a word
   prefix meets 40,000 rows and a word with its variant 5,000. Bar codes are 13 digits
   starting with 789, unique; references repeat every 250,000 codes. */
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
  DECLARE P INTEGER;
  DECLARE V INTEGER;
BEGIN
  WHILE (I <= 1000000) DO
  BEGIN
    P = MOD(I, 25);
    V = MOD(I / 25, 8);
    INSERT INTO BENCH_PRODUTOS (CODIGO, CODIGO_BARRAS, REFERENCIA, DESCRICAO, UNIDADE, PRECO, ESTOQUE, GRUPO,
                                MARCA, NCM, ATUALIZADO)
    VALUES (:I,
            '789' || LPAD(:I, 10, '0'),
            'REF-' || LPAD(MOD(:I, 250000), 6, '0'),
            DECODE(:P, 0, 'ARROZ', 1, 'FEIJAO', 2, 'ACUCAR', 3, 'CAFE', 4, 'LEITE', 5, 'OLEO', 6, 'MACARRAO',
                   7, 'FARINHA', 8, 'SABAO', 9, 'DETERGENTE', 10, 'BISCOITO', 11, 'SUCO', 12, 'REFRIGERANTE',
                   13, 'AGUA', 14, 'CERVEJA', 15, 'IOGURTE', 16, 'QUEIJO', 17, 'PRESUNTO', 18, 'MARGARINA',
                   19, 'SAL', 20, 'MOLHO', 21, 'ATUM', 22, 'SARDINHA', 23, 'CHOCOLATE', 'PAPEL') || ' ' ||
            DECODE(:V, 0, 'INTEGRAL', 1, 'TRADICIONAL', 2, 'LIGHT', 3, 'ZERO', 4, 'ECONOMICO', 5, 'PREMIUM',
                   6, 'FAMILIA', 'MINI') || ' ' || :I,
            DECODE(MOD(:I, 3), 0, 'UN', 1, 'KG', 'CX'),
            (MOD(:I, 5000) + 99) / 100.00,
            MOD(:I, 1000) / 10.000,
            MOD(:I, 40),
            'MARCA ' || MOD(:I, 300),
            LPAD(MOD(:I, 9999), 8, '0'),
            CURRENT_TIMESTAMP);
    I = I + 1;
  END
END^
SET TERM ; ^

CREATE UNIQUE INDEX IX_BENCH_PRODUTOS_BARRAS ON BENCH_PRODUTOS (CODIGO_BARRAS);
CREATE INDEX IX_BENCH_PRODUTOS_REFERENCIA ON BENCH_PRODUTOS (REFERENCIA);
/* An ascending index on the text: LIKE 'prefix%' and STARTING WITH read a range of it. */
CREATE INDEX IX_BENCH_PRODUTOS_DESCRICAO ON BENCH_PRODUTOS (DESCRICAO);
