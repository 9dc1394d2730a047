/* 100,000 customers of company "01", for measuring the customer lookups of the sale: codes
   1001 to 101000, CPF the code in eleven digits (no check digit: the lookups compare text),
   in one insert from two small recursive sequences (a recursion stays under the engine's
   depth limit). Run once on a database made from the schema, with or without the demo. */
INSERT INTO CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, ATIPO, ACPF, NNUMERO, NNUMERO2, TIPO_CADASTRO,
  DCADASTRO, CLASSE_ABC, CRT, IND_IE)
WITH RECURSIVE
  MILHAR (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM MILHAR WHERE N < 999),
  CENTENA (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM CENTENA WHERE N < 99)
SELECT 1001 + M.N * 100 + C.N, '01', 'CLIENTE ' || (1001 + M.N * 100 + C.N), 'CLI' || (1001 + M.N * 100 + C.N),
  'F', LPAD(1001 + M.N * 100 + C.N, 11, '0'), 0, 0, 'N', DATE '2025-01-02', 'C', '3', '9'
FROM MILHAR M CROSS JOIN CENTENA C;
ALTER SEQUENCE CLIENTES_IDGEN RESTART WITH 101000;
SET STATISTICS INDEX IDX_CLIENTE_CPF;
SET STATISTICS INDEX IDX_CLIENTE_CNPJ;
SET STATISTICS INDEX IDX_CLIENTE_EMPRESA_CODIGO;
SET STATISTICS INDEX PK_CLIENTE;
